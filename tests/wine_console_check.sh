#!/usr/bin/env bash
# quoralt.exe's wait for Enter, under Wine in a pseudo-terminal (for which
# Wine makes a console): started on its own, the program has the console
# to itself, as after a double click, and must ask for Enter and wait for
# it; started from cmd, it shares the console and must end without asking.
#   wine_console_check.sh QUORALT_EXE MAP   (with WINEPREFIX set)
set -euo pipefail
exe=$1
map=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--center=1 --minimum=20 --k=1 "$(winepath -w "$map" 2>/dev/null)")
prompt="PressEntertoclosethiswindow."
# The screen's text, without Wine's cursor sequences, spaces or line ends.
screen() { sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$1" | tr -d ' \r\n'; }

# On its own: the prompt comes, and the program waits until Enter is typed.
mkfifo "$work/keys"
printf '%q ' wine "$exe" "${args[@]}" >"$work/own.sh"
script -qec "bash $work/own.sh" /dev/null <"$work/keys" >"$work/own.out" 2>&1 &
runner=$!
exec 3>"$work/keys"
for _ in $(seq 300); do
  screen "$work/own.out" | grep -q "$prompt" && break
  sleep 0.1
done
screen "$work/own.out" | grep -q "$prompt" ||
  { echo "console check: no prompt for Enter in a console of its own" >&2; exit 1; }
sleep 1
kill -0 "$runner" 2>/dev/null ||
  { echo "console check: the program did not wait for Enter" >&2; exit 1; }
printf '\r' >&3
for _ in $(seq 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$runner" 2>/dev/null; then
  kill "$runner"
  echo "console check: Enter did not end the program" >&2
  exit 1
fi
wait "$runner" || { echo "console check: the run on its own failed" >&2; exit 1; }
exec 3>&-

# From cmd: no prompt, and the program ends with no key typed.
printf '%q ' wine cmd /c "$(winepath -w "$exe" 2>/dev/null)" "${args[@]}" >"$work/cmd.sh"
timeout 60 script -qec "bash $work/cmd.sh" /dev/null </dev/null >"$work/cmd.out" 2>&1 ||
  { echo "console check: the run from cmd did not end by itself" >&2; exit 1; }
! screen "$work/cmd.out" | grep -q "$prompt" ||
  { echo "console check: the run from cmd asked for Enter" >&2; exit 1; }
screen "$work/cmd.out" | grep -q "Blockingset" ||
  { echo "console check: the run from cmd wrote no report" >&2; exit 1; }
echo "console check: waits for Enter in a console of its own, not when started from cmd" >&2
