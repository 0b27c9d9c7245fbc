#!/usr/bin/env bash
# The receipts of --receipt and scripts/join-shards, without a scheduler:
# a run's standard output is the same bytes with a receipt as without; its
# receipt says what the docs say; a run that ends before its report is whole
# leaves none; whole parts join to the whole run's bytes, and every broken
# set of parts is refused with its one line, nothing on standard output.
#   join_shards_check.sh QUORALT MAP JOIN_SHARDS
set -euo pipefail
quoralt=$(realpath "$1")
map=$(realpath "$2")
join=$(realpath "$3")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
failures=0
bad() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cp "$map" map.dat
question=(--center=1 --minimum=60 --k=3)

# The transcript of a plain run is the same with a receipt, which counts it.
printf '1\n60\n3\n' | "$quoralt" map.dat >plain
printf '1\n60\n3\n' | "$quoralt" --receipt=plain2.receipt map.dat >plain2
cmp -s plain plain2 || bad "--receipt changed the transcript"
read -r sum size < <(cksum <plain)
lines=$(wc -l <plain)
read -r map_sum map_size < <(cksum <map.dat)
cat >expected <<RECEIPT
quoralt-receipt 1
version $("$quoralt" --version | cut -d' ' -f2)
shard 1/1
map-file map.dat
map-bytes $map_size
map-cksum $map_sum
map-format database
sectors 1000
center 1
minimum 60
k 3
maximum none
explored-only no
minimal no
format text
detail no
lines $lines
bytes $size
cksum $sum
RECEIPT
cmp -s expected plain2.receipt || { bad "the receipt of a plain run"; diff expected plain2.receipt >&2 || true; }

# A run that ends before a whole report leaves no receipt, not even an
# earlier run's: k = 0 (status 0), a bad answer (status 1).
for answers in '1\n60\n0\n' '1001\n'; do
  echo old >gone.receipt
  status=0
  printf "$answers" | "$quoralt" --receipt=gone.receipt map.dat >/dev/null 2>&1 || status=$?
  [ ! -e gone.receipt ] || bad "answers $answers (status $status) left a receipt"
done
ls gone.receipt.tmp-* >/dev/null 2>&1 && bad "a temporary receipt was left"

# The parts of one search in jsonl and csv join to the whole run's bytes.
for format in jsonl csv; do
  "$quoralt" --format=$format "${question[@]}" map.dat >whole.$format 2>/dev/null
  for i in 1 2 3 4; do
    "$quoralt" --format=$format "${question[@]}" --threads=2 --shard=$i/4 \
      --receipt=part-$i.$format.receipt map.dat >part-$i.$format 2>/dev/null
  done
  "$join" part-{1..4}.$format >joined || bad "$format: whole parts refused"
  cmp -s whole.$format joined || bad "$format: joined parts differ from the whole run"
done

# Broken sets of parts, each made in a folder of its own from the jsonl
# parts: what is done to them, then the parts given and the line expected.
"$quoralt" --format=jsonl --center=2 --minimum=60 --k=3 --shard=2/4 --receipt=other.receipt \
  map.dat >other 2>/dev/null
"$quoralt" --format=jsonl "${question[@]}" --shard=2/3 --receipt=three.receipt map.dat \
  >three 2>/dev/null
"$quoralt" --format=text "${question[@]}" --shard=2/4 --receipt=text.receipt map.dat \
  >text </dev/null
cases=(
  'head -c 1000 ../part-2.jsonl >2|1 2 3 4|2: cut or changed: 1000 bytes where its receipt counted SIZE2'
  'printf x >>2|1 2 3 4|2: cut or changed: SIZE2X bytes where its receipt counted SIZE2'
  'sed -i 1s/1/9/ 2|1 2 3 4|2: changed: its cksum is * where its receipt says *'
  'rm 3.receipt|1 2 3 4|3: no receipt 3.receipt (the part did not finish; run it again)'
  'rm 3|1 2 3 4|3: no such part'
  'cp ../other 2; cp ../other.receipt 2.receipt|1 2 3 4|2: another search'"'"'s part: center 2 where 1 has 1'
  'cp ../three 2; cp ../three.receipt 2.receipt|1 2 3 4|2: shard 2/3, where 1 is one of 4 shards'
  'cp ../text 2; cp ../text.receipt 2.receipt|1 2 3 4|2: format text writes the dialogue with the report; only jsonl and csv parts join'
  ':|1 2 2 4|2: shard 2/4 again, after 2'
  ':|1 2 4|shard 3/4 is missing: no part given is that shard'
  ':|1 3 2 4|3: shard 3/4 given as part 2 (give the parts in shard order)'
  'echo junk >4.receipt|1 2 3 4|4.receipt: not a quoralt receipt'
)
size2=$(wc -c <part-2.jsonl)
for c in "${cases[@]}"; do
  IFS='|' read -r change given expected <<<"$c"
  expected=${expected//SIZE2X/$((size2 + 1))}
  expected=${expected//SIZE2/$size2}
  rm -rf case && mkdir case
  for i in 1 2 3 4; do cp part-$i.jsonl case/$i; cp part-$i.jsonl.receipt case/$i.receipt; done
  status=0
  # shellcheck disable=SC2086 # the parts given are words
  (cd case && eval "$change" && "$join" $given >../out 2>../err) || status=$?
  line=$(cat err)
  # shellcheck disable=SC2053 # the expected line may hold a * pattern
  [[ $status == 1 && ! -s out && $(wc -l <err) == 1 && $line == "join-shards: "$expected ]] ||
    bad "$change; join $given: status $status, $(wc -c <out) bytes out, said: $line; expected: $expected"
done

((failures == 0)) || { echo "$failures failures" >&2; exit 1; }
