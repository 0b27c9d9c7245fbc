#!/usr/bin/env bash
# quoralt.exe under Wine, standing in for the Linux binary in the end-to-end
# tests (scripts/windows sets QUORALT_TEST_BINARY to this script and
# QUORALT_EXE to the .exe, and WINEPREFIX and WINEDEBUG for Wine).
exec wine "$QUORALT_EXE" "$@"
