#!/usr/bin/env bash
# The footboard end to end. Quarvelle runs in tmux with -foot on the
# terminal of a second tmux window, which plays the board: tmux send-keys -H
# writes the board's bytes into that terminal, and pipe-pane records every
# byte the program sends to the display. A button loads a preset on screen,
# a knob turns a slider, the display shows the bank, the slot and the bank
# again; the port's settings come back when the program ends.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

cp -r "$QV_SOURCE_DIR/tests/fixtures/presets/effects" "$work/effects"
mkdir -p "$work/presets/J"
# Slot 1: the gain at 0.5 on knob 1; slot 2 at 1.5 on no knob.
printf '#quiet\n0:0:0:util/gain\n0.5@1 \n' > "$work/presets/J/01"
printf '#loud\n0:0:0:util/gain\n1.5 \n' > "$work/presets/J/02"

# display: what the program sent to the board so far, as hex bytes.
display() { od -An -v -tx1 "$work/display" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# waitDisplay BYTES: polls until the display bytes so far are exactly BYTES.
waitDisplay() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(display)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "display bytes '$(display)', expected '$1'"
}

# press HEX...: the board sends these bytes.
press() { tmux -L "$sock" send-keys -t qv:0 -H "$@"; }

# Window 0 is the board: its terminal is the serial port.
startSession "sleep 600"
board=$(tmux -L "$sock" display -p -t qv:0 '#{pane_tty}')
[ -c "$board" ] || fail "no terminal for the board"
# tmux sets the new terminal up in the pane's child before it starts the
# command: read the settings only once sleep runs there, or a loaded
# machine hands us the ones from before.
for ((i = 0; i < 100; i++)); do
  [ "$(tmux -L "$sock" display -p -t qv:0 '#{pane_current_command}')" = sleep ] && break
  sleep 0.1
done
settings=$(stty -F "$board" -g)
: > "$work/display"
tmux -L "$sock" pipe-pane -O -t qv:0 "cat >> '$work/display'"
tmux -L "$sock" new-window -t qv \
  "'$QUARVELLE_BIN' -in 1000 -root '$work' -foot '$board' 2> '$work/stderr'; echo \$? > '$work/status'; sleep 600"

# The first pass shows the bank letter J (0f).
waitFor "0 effects active, preset bank J"
waitDisplay "0f"
[ "$(stty -F "$board" -g)" != "$settings" ] || fail "the port was not set up"
echo "ok: bank letter on the display at start"

# Button 1 (byte 08) loads slot 1: the slot digit 1 (14), and after a
# second of audio the bank letter again.
press 08
waitFor "1 effect active, preset bank J, last preset J1 'quiet'"
waitFor "<1>Gain: 0.5"
waitDisplay "0f 14 0f"
echo "ok: button 1 loads preset J1, display J 1 J"

# Knob 1 up twice (20 20, a step is a hundredth of the 0..2 range, 0.02),
# then down once 300 ms later (21: after the reversal window).
press 20 20
waitFor "<1>Gain: 0.54"
sleep 0.3
press 21
waitFor "<1>Gain: 0.52"
echo "ok: knob 1 turns the slider"

# Button 6 (0d) is the next bank: K (34); button 7 (0e) trigger mode: "-" (20).
press 0d
waitFor "preset bank K"
press 0e
waitDisplay "0f 14 0f 34 20"
echo "ok: bank and trigger mode on the display"

tmux -L "$sock" send-keys -t qv q
waitFor "shutting down"
# The program is not gone yet when it says so (a sanitizer build takes a
# while to exit).
for ((i = 0; i < 150; i++)); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status '$(cat "$work/status" 2>/dev/null)'"
after=$(stty -F "$board" -g)
[ "$after" = "$settings" ] || fail "the port's settings were not restored: '$after', was '$settings'"
grep -q Footboard "$work/stderr" && fail "unexpected message: $(cat "$work/stderr")"
echo "ok: port settings restored at the end"

# A port that is not there: one line on standard error, and the program
# runs on without a board.
startSession "'$QUARVELLE_BIN' -in 1000 -root '$work' -foot '$work/no-such-port' 2> '$work/stderr'; sleep 600"
waitFor "active, preset bank"
grep -qxF "Footboard not connected: cannot open '$work/no-such-port' (No such file or directory)" "$work/stderr" \
  || fail "stderr: $(cat "$work/stderr")"
[ "$(grep -c Footboard "$work/stderr")" = 1 ] || fail "stderr: $(cat "$work/stderr")"
tmux -L "$sock" send-keys -t qv q
waitFor "shutting down"
echo "ok: a missing port is reported once"
