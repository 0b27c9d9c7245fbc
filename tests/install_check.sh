#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that the binary and its
# man page are in place and that the man page names every option of --help.
#   install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/quoralt" --version | grep -q '^quoralt '
page="$prefix/share/man/man1/quoralt.1"
[ -s "$page" ] || { echo "no man page at $page" >&2; exit 1; }
# roff writes each "-" of an option as "\-".
for option in $("$prefix/bin/quoralt" --help | grep -o -- '--[a-z]*' | sort -u); do
  grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$page" ||
    { echo "man page lacks $option" >&2; exit 1; }
done
