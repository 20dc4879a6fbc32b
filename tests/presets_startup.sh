#!/usr/bin/env bash
# Start-up in a real terminal (tmux) brings back the last preset: the bank
# and preset named by last_preset are loaded before the first screen, with
# the preset's message; a last_preset file of the wrong size is ignored.
set -euo pipefail
: "${QUARVELLE_BIN:?}" "${QV_SOURCE_DIR:?}"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

sock="qvpreset$$"
sockets=()
runs=0
work=$(mktemp -d)
cleanup() {
  local s
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tmux -L "$sock" capture-pane -p -t qv 2>/dev/null || true
  exit 1
}

waitFor() {
  local text=$1 i
  for ((i = 0; i < 100; i++)); do
    tmux -L "$sock" capture-pane -p -t qv | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "'$text' did not appear within 10s"
}

# run NAME: starts the program on the null device with $work as its root
# and leaves the pane open for inspection.
run() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  # A fresh server per run, so one still shutting down never meets the next
  # on its socket; a loaded machine now and then loses one while it starts.
  local try
  for try in 1 2 3; do
    runs=$((runs + 1))
    sock="qvpreset$$-$runs"
    sockets+=("$sock")
    tmux -L "$sock" -f /dev/null new-session -d -s qv -x 100 -y 30 \
      "'$QUARVELLE_BIN' -in 1000 -root '$work'; echo \$? > '$work/$1.status'; sleep 600" && return 0
    sleep 0.5
  done
  fail "tmux did not start"
}

quit() {
  tmux -L "$sock" send-keys -t qv q
  waitFor "shutting down"
}

cp -r "$QV_SOURCE_DIR/tests/fixtures/presets/effects" "$work/effects"
mkdir -p "$work/presets/C"
printf '#night set\n0:0:0:util/gain\n0.5 \n1:1:0:stateful\n0.25 \n' > "$work/presets/C/03"
printf '\x02\x03' > "$work/last_preset"

run restore
waitFor "Loaded preset C3 (0KB)"
waitFor "1/2 effects active, preset bank C, last preset C3 'night set'"
quit
echo "ok: last preset restored"

# Three bytes: not a last-preset file; the defaults stay.
printf '\x02\x03\x00' > "$work/last_preset"
run ignored
waitFor "0 effects active, preset bank J"
tmux -L "$sock" capture-pane -p -t qv | grep -qF "Loaded preset" && fail "a 3-byte last_preset was used"
quit
echo "ok: bad last_preset ignored"
