#!/usr/bin/env bash
# Spreads one vorlux-cli batch over machines with GNU parallel and ssh.
#   parallel-batch.sh SSHLOGINFILE LIST OUT_DIR [vorlux-cli options...]
# LIST holds the pictures' names, one a line ("-": standard input), or each
# ending in a NUL byte when -0 is among the options (find -print0), relative
# to the current folder, which every host must see under the same path, as
# it must see OUT_DIR (a shared file system). The names go out in chunks of
# $VORLUX_CHUNK (default 50) on the standard input of
#   vorlux-cli --files-from - --out-dir OUT_DIR --update -q [options...]
# on the hosts of SSHLOGINFILE (parallel's format: "4/ssh -p 2222 host").
# A chunk that fails (its host lost) is tried again on another host, up to
# $VORLUX_RETRIES times (default 3), and there --update converts only what
# the lost host had not finished: outputs appear only when complete. A run
# that stopped is finished the same way by the same command run again. GNU
# parallel can end with 0 when a chunk sent to a lost host never ran: the
# job log is checked for every chunk, and the exit status says when the
# command must be run again.
# Give --report FILE among the options for a JSON line per picture (one
# file per host when the hosts share it over NFS, whose appends are not
# atomic).
#   $VORLUX_CLI     the tool's path on the hosts (default: vorlux-cli)
#   $VORLUX_JOBLOG  parallel's --joblog: one line per chunk, its host and exit
#   $VORLUX_SSH     the ssh command for every host (parallel's --ssh)
# Exit status: 0 when every chunk was done, else parallel's (the number of
# chunks that failed), at least 1.
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0" >&2
  exit 2
fi
hosts=$1 list=$2 out=$3
shift 3
command -v parallel >/dev/null || { echo "parallel-batch: GNU parallel is missing" >&2; exit 2; }
chunk=${VORLUX_CHUNK:-50}
temporary=$(mktemp -d)
trap 'rm -rf "$temporary"' EXIT
joblog=${VORLUX_JOBLOG:-$temporary/joblog}
if [ "$list" = - ]; then
  cat >"$temporary/list"
  list=$temporary/list
fi
# With -0 the chunks are cut after NUL bytes, not line breaks, which a
# name may hold.
nul=()
for option in "$@"; do
  if [ "$option" = -0 ]; then nul=(-z); fi
done
chunks=$((($(grep "${nul[@]}" -c '' "$list" || true) + chunk - 1) / chunk))
options=(--pipe -N "$chunk" --sshloginfile "$hosts" --wd "$PWD" --joblog "$joblog"
  --retries "${VORLUX_RETRIES:-3}")
[ ${#nul[@]} -eq 0 ] || options+=(--recend '\0')
[ -n "${VORLUX_SSH:-}" ] && options+=(--ssh "$VORLUX_SSH")
status=0
# -q: each word reaches the remote shell quoted, whatever bytes it holds.
parallel "${options[@]}" -q "${VORLUX_CLI:-vorlux-cli}" --files-from - --out-dir "$out" \
  --update -q "$@" <"$list" || status=$?
done=$(awk -F'\t' 'NR > 1 && $7 == 0 { seen[$1] = 1 } END { print length(seen) }' "$joblog")
if [ "$done" -lt "$chunks" ]; then
  echo "parallel-batch: $((chunks - done)) of $chunks chunks not done; run the same command again" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
