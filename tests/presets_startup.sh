#!/usr/bin/env bash
# Start-up in a real terminal (tmux) brings back the last preset: the bank
# and preset named by last_preset are loaded before the first screen, with
# the preset's message; a last_preset file of the wrong size is ignored.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

# run NAME: starts the program on the null device with $work as its root
# and leaves the pane open for inspection.
run() {
  startSession "'$QUARVELLE_BIN' -in 1000 -root '$work'; echo \$? > '$work/$1.status'; sleep 600"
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
