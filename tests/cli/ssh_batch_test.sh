#!/usr/bin/env bash
# A batch spread by scripts/parallel-batch.sh over three ssh hosts of this
# machine (one sshd each on 127.0.0.2, .3 and .4, with its own host key,
# configuration and port), one host's sshd and everything it runs killed
# halfway; then the same command again finishes the batch. Every output
# must exist once, byte for byte what one machine writes, nothing converted
# twice and no temporary file left behind.
#   ssh_batch_test.sh VORLUX_CLI [PICTURES]
set -euo pipefail
cli=$(realpath "$1")
count=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
recipe=$here/../../scripts/parallel-batch.sh
for tool in /usr/sbin/sshd ssh ssh-keygen parallel convert; do
  command -v "$tool" >/dev/null || { echo "ssh batch: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d)
sshd_pids=()
cleanup() {
  for pid in "${sshd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sshd_pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "ssh batch: $*" >&2
  for log in "$work"/joblog*; do [ -e "$log" ] && tail -n 5 "$log" >&2; done
  exit 1
}

# sshd started as root wants its privilege separation folder, which the
# system's own service makes at every start and keeps. It stays: another
# run of this test may be using it.
if [ "$(id -u)" -eq 0 ]; then mkdir -p -m 0755 /run/sshd; fi

user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -C test-user -f "$work/user_key"
: >"$work/ssh_config"
: >"$work/known_hosts"
: >"$work/hosts"
start_host() {  # name address
  local name=$1 address=$2 dir=$work/$1 port attempt
  mkdir "$dir"
  ssh-keygen -q -t ed25519 -N '' -C "$name" -f "$dir/host_key"
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress $address:$port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $work/user_key.pub
AllowUsers $user
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
X11Forwarding no
AllowTcpForwarding no
PrintMotd no
MaxStartups 100
AcceptEnv ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS
# Not the user's ~/.bashrc, whose tools (a shim rehash behind one lock for
# every session, say) would time the test: bash reads it for a command from
# sshd only as the top shell.
SetEnv SHLVL=1
CONFIG
    /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
    local pid=$!
    local tick
    for tick in $(seq 100); do
      grep -q "Server listening" "$dir/sshd.log" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q "Server listening" "$dir/sshd.log"; then
      sshd_pids+=("$pid")
      echo "$pid" >"$dir/pid"
      cat >>"$work/ssh_config" <<CONFIG
Host $name
  HostName $address
  Port $port
  User $user
  IdentityFile $work/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
  LogLevel ERROR
  SendEnv ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS
CONFIG
      echo "[$address]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >>"$work/known_hosts"
      echo "2/$name" >>"$work/hosts"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cat "$dir/sshd.log" >&2
  fail "sshd for $name would not start"
}
start_host h1 127.0.0.2
start_host h2 127.0.0.3
start_host h3 127.0.0.4
for h in h1 h2 h3; do
  [ "$(ssh -F "$work/ssh_config" "$h" echo ok)" = ok ] || { cat "$work/$h/sshd.log" >&2; fail "cannot log in to $h"; }
done

# The pictures: tiles of a few fractals, in folders with spaces and Czech names.
mkdir -p "$work/data"
cd "$work/data"
per_folder=$(((count + 2) / 3))
for f in 0 1 2; do
  folder="alba/sada $f/léto"
  mkdir -p "$folder"
  convert -size "1200x$((120 * ((per_folder + 9) / 10)))" -seed "$((f + 1))" plasma:fractal \
    -crop 120x120 +repage "$folder/obrázek %03d.png"
done
find alba -name '*.png' | sort | head -n "$count" >list
[ "$(wc -l <list)" -eq "$count" ] || fail "made $(wc -l <list) pictures, not $count"

# One machine alone, for the bytes every output must have.
"$cli" -q --files-from list --out-dir single

# Three hosts; h3 loses its sshd and all it runs halfway. The first run
# asks for no retries (parallel's default), so the kill leaves work undone;
# the recipe's own command, run again with h3 still gone, sends its chunks
# elsewhere and must convert only what is missing.
run_batch() {  # run-number [environment...]
  local run=$1
  shift
  env "$@" PARALLEL_HOME="$work/parallel" VORLUX_CLI="$cli" VORLUX_CHUNK=10 VORLUX_JOBLOG="$work/joblog$run" \
    VORLUX_SSH="ssh -F $work/ssh_config" "$recipe" "$work/hosts" list shared \
    --report "$work/report.jsonl" -j 1
}
statuses() { cat "$work/report.jsonl" 2>/dev/null | grep -c "\"status\":\"$1\"" || true; }
descendants() {  # every process below $1, one "pid command" a line
  ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
    { parent[$1] = $2; name[$1] = $3 }
    END {
      for (p in parent) {
        for (q = parent[p]; q > 1; q = parent[q]) if (q == root) { print p, name[p]; break }
      }
    }'
}
kill_host() {  # name; prints how many of its conversions were cut short
  local pid pids=() tree round attempt running
  pid=$(cat "$work/$1/pid")
  # A loaded machine may keep missing a conversion in flight: after 20 s
  # the host is ended between two chunks, which still loses its work.
  local give_up=$((SECONDS + 20))
  for attempt in $(seq 100000); do
    # Stopped first, so nothing of it forks while its tree is read; let go
    # again while it runs no conversion, between two chunks.
    kill -STOP "$pid"
    for round in 1 2; do
      tree=$(descendants "$pid")
      mapfile -t pids < <(cut -d' ' -f1 <<<"$tree" | grep .)
      [ ${#pids[@]} -eq 0 ] || kill -STOP "${pids[@]}" 2>/dev/null || true
    done
    running=$(grep -c ' vorlux-cli$' <<<"$tree" || true)
    [ "$running" -gt 0 ] && break
    [ "$SECONDS" -lt "$give_up" ] || break
    kill -CONT "$pid" "${pids[@]}" 2>/dev/null || true
    sleep 0.005
  done
  kill -TERM "$pid" "${pids[@]}" 2>/dev/null || true
  kill -CONT "$pid" "${pids[@]}" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
  echo "$running"
}
status=0
run_batch 1 VORLUX_RETRIES=0 &
batch=$!
while [ "$(statuses converted)" -lt $((count / 2)) ] && kill -0 "$batch" 2>/dev/null; do sleep 0.02; done
cut_short=$(kill_host h3)
# Between its tries the killer lets h3 go on, even start a chunk: gone is
# only what comes after.
kill_time=$(date +%s.%N)
at_kill=$(statuses converted)
wait "$batch" || status=$?
first=$(statuses converted)
first_up_to_date=$(statuses up_to_date)

run_batch 2 || fail "the second run failed with $?"
total=$(statuses converted)
second=$((total - first))
up_to_date=$(($(statuses up_to_date) - first_up_to_date))

# Every picture converted once over both runs and written as one machine
# writes it. A picture whose output was renamed into place just before the
# kill ended its process has no line: at most one per conversion cut short.
duplicates=$(grep '"status":"converted"' "$work/report.jsonl" | sed 's/,"output".*//' | sort | uniq -d | wc -l)
[ "$duplicates" -eq 0 ] || fail "$duplicates pictures converted twice"
unreported=$((count - total))
[ "$unreported" -ge 0 ] && [ "$unreported" -le "$cut_short" ] ||
  fail "$total conversions reported for $count pictures"
[ "$(statuses failed)" -eq 0 ] || fail "$(statuses failed) pictures failed"
[ "$(find shared -type f | wc -l)" -eq "$count" ] || fail "$(find shared -type f | wc -l) files in the output folder"
diff -r single shared >/dev/null || fail "the outputs differ from one machine's"
leftovers=$(find "$work/data" -name '.vorlux-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left"

# The killed host's share, from parallel's job logs (seq host start ... exit).
h3_chunks=$(awk -F'\t' 'NR > 1 && $2 == "h3" && $7 == 0' "$work/joblog1" | wc -l)
h3_late=$(awk -F'\t' -v t="$kill_time" 'NR > 1 && $2 == "h3" && $3 > t && $7 == 0' "$work/joblog1" "$work/joblog2" | wc -l)
[ "$h3_late" -eq 0 ] || fail "h3 finished $h3_late chunks after it was killed"
logged=$(awk -F'\t' 'NR > 1 && $7 == 0' "$work/joblog1" | wc -l)
chunks=$(((count + 9) / 10))
[ "$logged" -eq "$chunks" ] || [ "$status" -ne 0 ] ||
  fail "the first run did $logged of $chunks chunks and still ended with 0"
echo "ssh batch: $count pictures, 3 hosts (2 jobs each), chunks of 10"
echo "  first run (exit $status): h3 killed at $at_kill conversions with $cut_short in progress, after $h3_chunks whole chunks;"
echo "    $first converted, $first_up_to_date up to date (chunks tried again), $logged of $chunks chunks done"
echo "  second run: $second converted, $up_to_date up to date; outputs without a line: $unreported"
chunk_time=$(awk -F'\t' 'NR > 1 && $7 == 0 { t += $4; n++ } END { printf "%.2f", t / n }' "$work/joblog2")
echo "  a chunk took $chunk_time s on average (the second run's job log)"
echo "  every output once, identical to one machine's; no temporary files"
