#!/usr/bin/env bash
# The desktop program on a private Xvfb display, each figure beside a bare Qt dialog
# (minimal_dialog: one Chinese label in the program's font, so both load the CJK font)
# started the same way:
#   (a) cold start: from the fork to the login dialog's window mapped (window_wait, our
#       own X client), UI_RUNS runs of each, alternating, median; and the dialog again
#       with the libraries the program links (minimal_dialog_linked), what they alone add;
#   (b) VmRSS of the main window idle UI_IDLE_S seconds after it logged in by itself
#       (account stored with --remember --auto by zorvane-cli), beside the dialog's
#       VmRSS after the same idle time;
#   (c) the UI thread's stall (ui_stall: a 5 ms heartbeat), the longest and the 99th
#       percentile of the gaps between beats, while the backup engine scans and uploads
#       UI_FILES empty files in 100 folders, every engine event marshalled to the window,
#       with what the UI thread did in the longest gap (ran, or waited in the run queue: on
#       a loaded machine the gap is the scheduler's, the rest of it the thread was blocked).
#       The scan is measured whole; the upload for at most UI_UPLOAD_S seconds after it
#       (here about 20 files a second: 20,000 would take a quarter of an hour), 0 for no
#       limit. An account of 100,000 files in about three minutes, (a) and (b) included:
#         UI_FILES=100000 UI_UPLOAD_S=60 bench/ui.sh
#
#   bench/ui.sh [BUILD_DIR]     UI_RUNS=7 UI_IDLE_S=10 UI_FILES=20000 UI_UPLOAD_S=120;
#                               BUILD_DIR: build-bench
# Uses the stack already up in the namespace (bench/run), else starts one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ "${2:-}" != "--inside" ]; then
  command -v Xvfb >/dev/null || "$root/scripts/install-deps"
  cmake -S "$root" -B "$build" -DZORVANE_BENCH=ON >/dev/null
  cmake --build "$build" -j 2 --target zorvane zorvane-cli box-emulator box-announcer \
    box-htpasswd minimal_dialog minimal_dialog_linked window_wait ui_stall >/dev/null
  exec "$root/scripts/netns-run" "$0" "$build" --inside
fi
runs=${UI_RUNS:-7}
idle_s=${UI_IDLE_S:-10}
files=${UI_FILES:-20000}
upload_s=${UI_UPLOAD_S:-120}
folders=100
machine=zorvane-bench
login_title=泽瓦管家登录
main_title=泽瓦管家
peer_title=minimal

# shellcheck source=bench/stack_home.sh
. "$root/bench/stack_home.sh"
bench_stack "$build"

# Not under /var: the scan never enters system trees.
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-bench.XXXXXX")
xvfb=""
shown=""
cleanup() {
  [ -z "$shown" ] || kill -TERM "$shown" 2>/dev/null || true
  [ -z "$xvfb" ] || kill -TERM "$xvfb" 2>/dev/null || true
  rm -rf "$work" "$share"
}
trap cleanup EXIT
bench_home "$work"

# shellcheck source=bench/display.sh
. "$root/bench/display.sh"
bench_display "$work"

program=$build/bin/zorvane
peer=$build/bin/minimal_dialog
linked=$build/bin/minimal_dialog_linked
wait_window() { "$build/bin/window_wait" "$@"; }
# Ends the program shown last and waits until it is gone.
end_shown() {
  [ -n "$shown" ] || return 0
  kill -TERM "$shown" 2>/dev/null || true
  while kill -0 "$shown" 2>/dev/null; do sleep 0.05; done
  shown=""
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# (a) No account stored: the program opens with the login dialog.
rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME/zorvane"
: >"$work/program.ms"
: >"$work/peer.ms"
: >"$work/linked.ms"
for _ in $(seq 1 "$runs"); do
  if read -r ms shown < <(wait_window "$login_title" 20 "$program" 2>>"$work/errors"); then
    echo "$ms" >>"$work/program.ms"
  fi
  end_shown
  if read -r ms shown < <(wait_window "$peer_title" 20 "$peer" "$peer_title" 2>>"$work/errors"); then
    echo "$ms" >>"$work/peer.ms"
  fi
  end_shown
  if read -r ms shown < <(wait_window "$peer_title" 20 "$linked" "$peer_title" 2>>"$work/errors"); then
    echo "$ms" >>"$work/linked.ms"
  fi
  end_shown
done
program_ms=$(median <"$work/program.ms")
peer_ms=$(median <"$work/peer.ms")
linked_ms=$(median <"$work/linked.ms")

# (b) The stored account logs in by itself; the main window then rests.
$build/bin/zorvane-cli login --user "$ZV_USER" --password-stdin --remember --auto \
  <<<"$ZV_PASSWORD" >/dev/null 2>&1 || echo "ui.sh: zorvane-cli could not log in" >>"$work/errors"
program_kib=-
if read -r _ shown < <(wait_window "$main_title" 60 "$program" 2>>"$work/errors"); then
  sleep "$idle_s"
  program_kib=$(rss_kib "$shown" || echo -)
fi
end_shown
peer_kib=-
if read -r _ shown < <(wait_window "$peer_title" 20 "$peer" "$peer_title" 2>>"$work/errors"); then
  sleep "$idle_s"
  peer_kib=$(rss_kib "$shown" || echo -)
fi
end_shown

# shellcheck source=bench/figures.sh
. "$root/bench/figures.sh"
kib_to_mib() { awk -v k="$1" 'BEGIN { if (k == "-") print "-"; else printf "%.1f", k / 1024 }'; }
figure "UI cold start to the login dialog" "$program_ms" ms "minimal Qt dialog" "$peer_ms" \
  "<= 1.5 x the peer"
figure "UI cold start, the dialog with the program's libraries" "$linked_ms" ms \
  "minimal Qt dialog" "$peer_ms"
figure "UI VmRSS after ${idle_s} s idle" "$(kib_to_mib "$program_kib")" MiB "minimal Qt dialog" \
  "$(kib_to_mib "$peer_kib")" "< 2 x the peer, < 80 MB"

# (c)
per=$((files / folders))
for d in $(seq 1 "$folders"); do
  mkdir -p "$work/tree/d$d"
  (cd "$work/tree/d$d" && seq -f 'f%.0f.txt' 1 "$per" | xargs touch)
done
mkdir -p "$work/stall"
stall=(- - - - - - - 0 - - - -)
if result=$(ZV_USER=$ZV_USER ZV_PASSWORD_CIPHER=$ZV_PASSWORD_CIPHER "$build/bin/ui_stall" \
    "$work/stall" "$work/tree" "$address" "$ZV_BOX_PORT" "$machine" "$files" "$upload_s" \
    2>>"$work/errors"); then
  read -r -a stall <<<"$result"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { if (k == "-") print "-"; else printf "%.1f MiB", k / 1024 }'; }
figure "UI stall at the 99th percentile, backup of $files files" "${stall[10]}" ms "" "" "< 50 ms"
figure "UI longest stall, backup of $files files" "${stall[0]}" ms "" "" "< 50 ms"
echo "cold start to the login dialog mapped, median of $runs: zorvane $program_ms ms," \
  "minimal Qt dialog $peer_ms ms; ratio $(ratio "$program_ms" "$peer_ms") (target <= 1.5)"
echo "  the same dialog with the program's libraries linked and never called: $linked_ms ms;" \
  "ratio $(ratio "$linked_ms" "$peer_ms")"
echo "VmRSS after ${idle_s} s idle: zorvane main window $(mib "$program_kib")," \
  "minimal Qt dialog $(mib "$peer_kib"); ratio $(ratio "$program_kib" "$peer_kib")" \
  "(target < 2 and < 80 MB)"
echo "UI thread's stall while backing up $files files: ${stall[10]} ms at the 99th percentile," \
  "${stall[0]} ms the longest (target < 50 ms; in it the UI thread ran ${stall[8]} ms" \
  "and waited ${stall[9]} ms for a CPU); median beat ${stall[1]} ms of 5 ms, ${stall[3]} of ${stall[2]} beats" \
  "over 50 ms; ${stall[4]} s, ${stall[5]} rows uploaded, ${stall[6]} failed" \
  "$([ "${stall[7]}" = 1 ] && echo "(upload cut ${upload_s} s after the scan)")"
# What our own tools said; the programs' own warnings are left out.
if grep -q '^[a-z_.]*: ' "$work/errors"; then
  echo "notes:"
  grep '^[a-z_.]*: ' "$work/errors" | sort | uniq -c | sed 's/^/  /'
fi
