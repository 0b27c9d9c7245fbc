#!/usr/bin/env bash
# The Slurm recipe of docs/usage.md, run on a one-node Slurm cluster that
# this script starts from Debian's packages (slurm-wlm, munge): a munge key,
# munged, slurmctld and slurmd, all of their state, spool, logs, sockets
# and pid files in a scratch folder, run as root. The recipe's two blocks
# are taken from the page between their markers and run as written, in a
# folder holding a generated universe as map.dat and with the build's
# quoralt first on PATH; the joined report must be the whole run's, byte
# for byte. Then one part of a second submission is killed on purpose
# (scancel) while it runs: the join must refuse it, naming that part, and
# after the part alone is run again, as the page says, join it.
# The daemons it started are stopped however it ends; every wait is bounded.
#   tests/slurm_cluster.sh [BUILD_DIR]     (default build/, made by scripts/test)
# Needs root (slurmd runs the jobs as their users). CI runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
[ "$(id -u)" -eq 0 ] || { echo "slurm_cluster: needs root" >&2; exit 1; }
quoralt_extra_packages=(slurm-wlm munge)
source "$root/scripts/deps"
cmake --build "$build" --target quoralt make_universe >/dev/null
started=$SECONDS
say() { echo "slurm_cluster: $*" >&2; }

scratch=$(mktemp -d /tmp/quoralt-slurm.XXXXXX)
chmod 755 "$scratch"
daemons=()
cleanup() {
  local status=$?
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    timeout 10 scancel --quiet --user=root 2>/dev/null || true
  fi
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  if ((status != 0)); then
    for log in "$scratch"/log/*.log; do
      [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to SECONDS for a command to succeed.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { say "gave up after $seconds s waiting for $what"; return 1; }
    sleep 0.5
  done
}

# A free TCP port on this machine from 20000 up.
free_port() {
  local port=$1
  while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

mkdir -p "$scratch"/{munge,state,spool,log,run,work}
chmod 711 "$scratch/munge"  # munged wants its socket reachable

say "munged"
dd if=/dev/urandom of="$scratch/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$scratch/munge/munge.key"
munge_socket=$scratch/munge/munge.socket
munged --foreground --force --key-file="$scratch/munge/munge.key" --socket="$munge_socket" \
  --pid-file="$scratch/run/munged.pid" --log-file="$scratch/log/munged.log" \
  --seed-file="$scratch/munge/munge.seed" >"$scratch/log/munged.out" 2>&1 &
daemons+=($!)
wait_for 20 munged bash -c "munge --socket='$munge_socket' -n | unmunge --socket='$munge_socket'"

ctld_port=$(free_port 20817)
slurmd_port=$(free_port $((ctld_port + 1)))
cpus=$(nproc)
((cpus >= 2)) || cpus=2  # the recipe asks two CPUs a part; config_overrides lets one CPU stand for two
export SLURM_CONF=$scratch/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=quoralt
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=quoralt-node NodeAddr=127.0.0.1 NodeHostname=$(hostname -s) CPUs=$cpus State=UNKNOWN
PartitionName=ci Nodes=quoralt-node Default=YES MaxTime=10 State=UP
CONF

say "slurmctld and slurmd (ports $ctld_port, $slurmd_port; $cpus CPUs)"
slurmctld -D -i -f "$SLURM_CONF" >"$scratch/log/slurmctld.out" 2>&1 &
daemons+=($!)
wait_for 30 slurmctld scontrol ping
slurmd -D -N quoralt-node -f "$SLURM_CONF" >"$scratch/log/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo --noheader --nodes=quoralt-node --format=%t)" = idle ]; }
wait_for 60 "the node to be idle" node_idle
sinfo >&2

# The recipe's two blocks, as the page has them.
recipe_block() {  # the marker's name
  sed -n "/<!-- slurm recipe: $1: begin -->/,/<!-- slurm recipe: $1: end -->/p" \
    "$root/docs/usage.md" | sed '1,2d;$d' | sed '$d'
}
recipe_block shards.sh >"$scratch/shards.sh"
recipe_block submit >"$scratch/submit.sh"
[ -s "$scratch/shards.sh" ] && [ -s "$scratch/submit.sh" ] ||
  { say "no recipe between the markers in docs/usage.md"; exit 1; }
parts=$(sed -n 's/^#SBATCH --array=1-\([0-9]*\)$/\1/p' "$scratch/shards.sh")
[ -n "$parts" ] || { say "the recipe's shards.sh has no #SBATCH --array=1-N"; exit 1; }
part_files=()
for ((i = 1; i <= parts; i++)); do part_files+=("part-$i.jsonl"); done
question=$(grep -o -- '--center=[0-9]* --minimum=[0-9]* --k=[0-9]*' "$scratch/shards.sh")

# The folder the recipe runs in: the map, the project's scripts (the page
# runs scripts/join-shards from the source folder) and quoralt on PATH.
prepare() {  # folder
  mkdir -p "$1/bin"
  cp "$scratch/shards.sh" "$1/"
  ln -s "$root/scripts" "$1/scripts"
  ln -s "$scratch/map.dat" "$1/map.dat"
  ln -s "$build/quoralt" "$1/bin/quoralt"
}
"$build/tools/make_universe" --sectors=2000 --format=warpspec 34 >"$scratch/map.dat"
# shellcheck disable=SC2086 # the question's options are words
"$build/quoralt" --format=jsonl $question "$scratch/map.dat" >"$scratch/whole.jsonl" 2>/dev/null
[ -s "$scratch/whole.jsonl" ] || { say "the whole run wrote nothing"; exit 1; }

say "the recipe: $parts parts, $question"
run=$scratch/work/recipe
prepare "$run"
(cd "$run" && PATH=$run/bin:$PATH timeout 300 bash "$scratch/submit.sh") ||
  { say "the recipe failed"; cat "$run"/part-*.log >&2 || true; exit 1; }
cmp "$scratch/whole.jsonl" "$run/report.jsonl" ||
  { say "the joined report differs from the whole run"; exit 1; }
say "joined report: $(wc -l <"$run/report.jsonl") lines, the whole run's bytes"

# A part killed on purpose. The quoralt on PATH of this submission stops
# part 3 when it starts, so that it is surely running when it is cancelled.
killed=3
run=$scratch/work/killed
prepare "$run"
rm "$run/bin/quoralt"
cat >"$run/bin/quoralt" <<WRAPPER
#!/bin/bash
if [ "\$SLURM_ARRAY_TASK_ID" = $killed ]; then touch "$run/started-$killed"; kill -STOP \$\$; fi
exec "$build/quoralt" "\$@"
WRAPPER
chmod +x "$run/bin/quoralt"
cd "$run"
job=$(PATH=$run/bin:$PATH sbatch --parsable shards.sh)
wait_for 120 "part $killed to start" test -e "$run/started-$killed"
scancel --signal=KILL --full "${job}_$killed"
all_ended() { [ -z "$(squeue --noheader --jobs="$job" 2>/dev/null)" ]; }
wait_for 300 "the parts to end" all_ended
status=0
scripts/join-shards "${part_files[@]}" >report.jsonl 2>join.err || status=$?
expected="join-shards: part-$killed.jsonl: no receipt part-$killed.jsonl.receipt (the part did not finish; run it again)"
[ "$status" = 1 ] && [ ! -s report.jsonl ] && [ "$(cat join.err)" = "$expected" ] ||
  { say "the join of a killed part: status $status, said: $(cat join.err)"; exit 1; }
say "killed part $killed refused: $(cat join.err)"
# As the page says: that part alone, again.
rm "$run/bin/quoralt"
ln -s "$build/quoralt" "$run/bin/quoralt"
PATH=$run/bin:$PATH timeout 120 sbatch --wait --array="$killed" shards.sh >/dev/null
scripts/join-shards "${part_files[@]}" >report.jsonl
cmp "$scratch/whole.jsonl" report.jsonl || { say "the rejoined report differs"; exit 1; }
cd /
say "part $killed run again and joined; done in $((SECONDS - started)) s"
