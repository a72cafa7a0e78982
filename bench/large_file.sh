#!/usr/bin/env bash
# (d) One 1 GiB file end to end through `zorvane-cli backup --once` (digest, 21 pieces
# sent straight from the file, join on the box), MB/s, beside `curl -T` of the same file
# to the same Apache, in the same run: the median of ROUNDS rounds, each side in turn;
# then LINK_ROUNDS more over a link of LINK_RATE (a token bucket on the namespace's
# loopback, which both sides cross), as a box on a gigabit LAN is reached. Beside the
# loopback rounds, `md5sum` of the same file: the protocol digests every byte, and no run
# can end before its digest does.
#   bench/large_file.sh [BUILD_DIR]     SIZE_MB=1024 ROUNDS=3 PROFILE=full
#                                       LINK_RATE=1gbit LINK_ROUNDS=2 by default (LINK_RATE
#                                       empty: no shaped rounds); BUILD_DIR: build
# Uses the stack already up in the namespace (bench/run), else starts one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ "${2:-}" != "--inside" ]; then
  cmake --build "$build" -j 2 --target zorvane-cli box-emulator box-announcer box-htpasswd >/dev/null
  exec "$root/scripts/netns-run" "$0" "$build" --inside
fi
size_mb=${SIZE_MB:-1024}
rounds_loopback=${ROUNDS:-3}
link_rate=${LINK_RATE-1gbit}
link_rounds=${LINK_ROUNDS:-2}

# shellcheck source=bench/stack_home.sh
. "$root/bench/stack_home.sh"
bench_stack "$build"
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-bench.XXXXXX")
box=$ZV_STACK/box/$serial
# A shared stack must not keep two copies of the file.
trap 'tc qdisc del dev lo root 2>/dev/null || true
      ! mountpoint -q "$box" || umount "$box"
      rm -rf "$work" "$share" "$box/webdav/curl-copy.bin"' EXIT
mkdir "$work/big" "$work/box"
# The box's storage (its shares and the pieces it joins) in memory while the rounds run, for
# both sides: on this machine's disk the gigabyte written twice (the pieces, then the box's
# join) waits on write-back, and the figure would measure the peer's disk rather than the
# client. One file system for both, as on the box: the join copies within it.
cp -a "$box/." "$work/box/"
# Huge pages where the kernel has them: a gigabyte in small pages costs the writes of both
# sides (and the join) more in page allocation than in copying.
mount -t tmpfs -o "size=$((size_mb * 4))m,huge=always" zorvane-bench-box "$box" 2>/dev/null ||
  mount -t tmpfs -o "size=$((size_mb * 4))m" zorvane-bench-box "$box"
cp -a "$work/box/." "$box/"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/big/file.bin"

cli=$build/bin/zorvane-cli
now() { date +%s.%N; }
# Before each side, the box's memory is written once and freed: a virtual machine that
# hands freed memory back to its host makes the first writes into it wait on the host
# (seconds for a gigabyte), and that wait would fall on whichever side came after a free.
settle() {
  sync
  head -c "$((size_mb * 2))m" /dev/zero >"$box/.settle" && rm "$box/.settle"
}
# timed FILE COMMAND...: the command's wall time in seconds, added to FILE.
timed() {
  local into=$1 start
  shift
  start=$(now)
  "$@" >/dev/null
  awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }' >>"$into"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Each round starts from nothing on either side, with the writes of the round before (the
# homes' databases) on disk: their write-back would otherwise fall on whichever runs next.
# rounds COUNT LABEL: the medians in $ours and $peer.
rounds() {
  : >"$work/ours" && : >"$work/peer"
  for round in $(seq 1 "$1"); do
    rm -rf "$share" "$box/webdav/curl-copy.bin" "${work:?}/home"
    bench_home "$work"
    bench_settings 0 "${PROFILE:-full}"
    $cli login --user "$ZV_USER" --password-stdin --remember <<<"$ZV_PASSWORD" >/dev/null
    $cli folders add "$work/big" >/dev/null
    settle
    timed "$work/ours" "$cli" backup --once
    settle
    timed "$work/peer" curl -s -o /dev/null -u "$ZV_USER:$ZV_PASSWORD_CIPHER" \
      -T "$work/big/file.bin" "http://${ZV_BOX_ADDRESSES%% *}:9100/webdav/curl-copy.bin"
    echo "$2 round $round: ours $(tail -1 "$work/ours") s, curl -T $(tail -1 "$work/peer") s"
  done
  ours=$(median <"$work/ours")
  peer=$(median <"$work/peer")
}
report() {
  awk -v mb="$size_mb" -v o="$ours" -v p="$peer" -v label="$1" 'BEGIN {
    printf "%s: ours (zorvane-cli backup --once) %.0f MB/s (%.1f s, median), curl -T %.0f MB/s (%.1f s); ratio %.2f\n",
      label, mb * 1.048576 / o, o, mb * 1.048576 / p, p, p / o }'
}

# shellcheck source=bench/figures.sh
. "$root/bench/figures.sh"
megabytes=$(awk -v m="$size_mb" 'BEGIN { print m * 1.048576 }')

rounds "$rounds_loopback" loopback
figure "$size_mb MiB file, backup --once, loopback" "$(rate_of "$megabytes" "$ours")" MB/s \
  "curl -T" "$(rate_of "$megabytes" "$peer")" ">= 0.8 of the peer"
report "loopback"
: >"$work/digest"
for _ in $(seq 1 "$rounds_loopback"); do timed "$work/digest" md5sum "$work/big/file.bin"; done
digest=$(median <"$work/digest")
figure "$size_mb MiB file, backup --once, loopback, beside its digest" \
  "$(rate_of "$megabytes" "$ours")" MB/s "md5sum" "$(rate_of "$megabytes" "$digest")" -
awk -v mb="$size_mb" -v o="$ours" -v d="$digest" 'BEGIN {
  printf "md5sum of the same file: %.0f MB/s (%.2f s, median); ours / md5sum %.2f\n",
    mb * 1.048576 / d, d, d / o }'

if [ -n "$link_rate" ]; then
  tc qdisc replace dev lo root tbf rate "$link_rate" burst 1mb latency 100ms
  rounds "$link_rounds" "$link_rate"
  tc qdisc del dev lo root
  figure "$size_mb MiB file, backup --once, $link_rate link" "$(rate_of "$megabytes" "$ours")" \
    MB/s "curl -T" "$(rate_of "$megabytes" "$peer")" ">= 0.8 of the peer"
  report "$link_rate link"
fi
