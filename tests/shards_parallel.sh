#!/usr/bin/env bash
# Runs the shards of one search through GNU parallel and checks that their
# records, concatenated in order, are those of the whole run, byte for byte.
#   shards_parallel.sh QUORALT MAP
set -euo pipefail
quoralt=$1
map=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
question=(--center=1 --minimum=60 --k=3)
for format in jsonl csv; do
  "$quoralt" --format="$format" "${question[@]}" "$map" >"$tmp/whole" 2>/dev/null
  parallel --will-cite --keep-order --halt now,fail=1 \
    "$quoralt" --format="$format" "${question[@]}" --threads=2 --shard={}/5 "$map" "2>/dev/null" \
    ::: 1 2 3 4 5 >"$tmp/joined"
  [ -s "$tmp/whole" ] || { echo "the whole $format run wrote nothing" >&2; exit 1; }
  cmp "$tmp/whole" "$tmp/joined" || { echo "$format shards differ from the whole run" >&2; exit 1; }
done
