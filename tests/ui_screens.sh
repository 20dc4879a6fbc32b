#!/usr/bin/env bash
# The main screen in a real terminal (tmux) on the file device: the layout
# at 80x24 and 120x40 with its colours, the keys' visible results (stepping,
# value entry, knobs, bypass, move, remove, Tab), scrolling with many
# effects, the legend under the locks, the oscilloscope showing a sine, the
# live -fx/-slider/-preset, and resizing (grow, shrink below 40x8, back).
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

root="$work/root"
mkdir -p "$root/data" "$root/presets/C" "$root/effects/utility" "$root/effects/modulation" "$root/effects/delay"
# Effects of the test's own, so the screens do not follow the shipped library.
printf 'desc:Simple gain\nslider1:0<-24,24,0.5>Gain (dB)\n@slider\ng=10^(slider1/20);\n@sample\nspl0*=g;\nspl1*=g;\n' \
  > "$root/effects/utility/gain"
printf 'desc:Tremolo\nslider1:5<0.1,20,0.1>Rate (Hz)\nslider2:50<0,100,1>Depth (%%)\n' > "$root/effects/modulation/tremolo"
printf 'desc:Echo (single tap with feedback)\nslider1:300<1,2000,1>Time (ms)\nslider2:40<0,95,1>Feedback (%%)\nslider3:30<0,100,1>Mix (%%)\n' \
  > "$root/effects/delay/echo"
# Two whole periods of a sine in each 256-frame cycle of the file device.
sox -n -r 48000 -c 2 -b 16 "$root/data/sine.wav" synth 1 sine 375 vol 0.9
printf '#opening\n0:0:0:delay/echo\n120 30 50 \n0:1:0:utility/gain\n3 \n' > "$root/presets/C/02"

# run SIZE ARGS...: quarvelle on the file device (looping the sine) with
# $root as its root, in a session of SIZE; its exit status lands in
# $work/status.
run() {
  local size=$1; shift
  rm -f "$work/status"
  startSession "'$QUARVELLE_BIN' -in 1001 -infile '$root/data/sine.wav' -root '$root' $*; echo \$? > '$work/status'; sleep 600" "${size%x*}" "${size#*x}"
}

# waitStatus STATUS: the program ended with STATUS (a sanitizer's report
# at exit shows here too).
waitStatus() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/status" 2>/dev/null)" = "$1" ] || fail "exit status $(cat "$work/status" 2>/dev/null), wanted $1"
}

quit() {
  sendKeys q
  waitFor "shutting down"
  waitStatus 0
}

# attrRow N: row N with its attributes as tmux writes them (SGR sequences).
attrRow() {
  tmux -L "$sock" capture-pane -p -e -t qv | sed -n "$(($1 + 1))p"
}

# hasColour N TEXT SGR: row N shows TEXT right after the colour SGR (e.g.
# 41 for a red background).
hasColour() {
  attrRow "$1" | grep -qE $'\e\\[[0-9;]*'"$3"'m[^\e]*'"$2" || fail "row $1: '$2' not in colour $3: $(attrRow "$1" | cat -v)"
}

legend="KEYS: Add Delete Move Bypass Load Save Edit 0-9(trig) Writeout Quit"
title="Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps : 2048x1 (5ms)"

# --- 80x24, three effects from the command line, the second one bypassed.
run 80x24 -fx gain -fx tremolo:b -fx echo -slider 1.1=-6 -slider 3.1=250
waitFor "$title"
expected=(
  "2/3 effects active, preset bank J"
  "Effect queue:      |1. Simple gain"
  "gain               |    Gain (dB): -6.0"
  "tremolo            |2. BYPASSING: Tremolo"
  "echo               |    Rate (Hz): 5.0"
  "                   |    Depth (%): 50.0"
  "                   |3. Echo (single tap with feedback)"
  "                   |    Time (ms): 250.0"
  "                   |    Feedback (%): 40.0"
  "                   |    Mix (%): 30.0"
)
for i in "${!expected[@]}"; do waitRow "$i" "${expected[$i]}"; done
for r in $(seq 10 21); do waitRow "$r" "                   |"; done
waitRow 22 "$legend"
waitRow 23 "$title"
echo "--- 80x24 with three effects:"
screenText
hasColour 0 "2/3 effects active" 41      # status line: white on red
hasColour 1 "1. Simple gain" 44          # even blocks on blue
hasColour 2 "    Gain" 47                # the selected slider: black on white
hasColour 2 "gain" 46                    # the selected effect in the strip
hasColour 6 "3. Echo" 44
hasColour 22 "KEYS: " 44
echo "ok: layout at 80x24"

# Stepping, value entry, knobs.
sendKeys Down Down Down Right Right
waitRow 7 "                   |    Time (ms): 252.0"
sendKeys Enter
waitRow 22 "Enter a new value (range: 1..2000), ESC to abort, ENTER to save"
sendKeys 1 x 2 5
waitRow 7 "                   |    Time (ms): 125"
sendKeys Enter
waitRow 7 "                   |    Time (ms): 125.0"
waitRow 22 "$legend"
sendKeys Enter 9
waitRow 7 "                   |    Time (ms): 9"
sendKeys Escape
waitRow 22 "$legend"
waitRow 7 "                   |    Time (ms): 125.0"
sendKeys K
waitRow 22 "Select a knob (1-9, or 0 to remove) to attach to this slider:"
sendKeys 4
waitRow 7 "                   | <4>Time (ms): 125.0"
echo "ok: stepping, value entry, knob"

# Bypass, bypass all, move, remove, Tab.
sendKeys b
waitRow 6 "                   |3. BYPASSING: Echo (single tap with feedback)"
waitRow 0 "1/3 effects active, preset bank J"
sendKeys b B
waitRow 0 "BYPASS ALL (Shift+B to toggle) - 2/3 effects active, preset bank J"
waitRow 1 "Bypassed queue:    |1. Simple gain"
sendKeys B M
waitRow 22 "Use up/down to move, ESC or ENTER when finished"
hasColour 6 "3. Echo" 46
sendKeys Up Up Enter
waitRow 1 "Effect queue:      |1. Echo (single tap with feedback)"
waitRow 2 "echo               | <4>Time (ms): 125.0"
sendKeys M
waitRow 22 "Use up/down to move, ESC or ENTER when finished"
sendKeys End Escape
waitRow 22 "$legend"
waitRow 3 "tremolo            |2. BYPASSING: Tremolo"
waitRow 6 "                   |3. Echo (single tap with feedback)"
sendKeys D
waitRow 0 "1/2 effects active, preset bank J"
waitGone "3. Echo"
sendKeys Home Tab
waitRow 1 "  1. Simple gain [utility/gain]"
sendKeys Tab
waitRow 1 "Effect queue:      |1. Simple gain"
echo "ok: bypass, move, remove, Tab"

# The oscilloscope: a sine from the file device, drawn over the screen
# below the status line; slider keys act through it; a letter leaves it.
sendKeys C-o
waitGone "KEYS:"
for ((i = 0; i < 50; i++)); do
  screenText | grep -qE '^-+ +,-+' && break
  sleep 0.1
done
scope=$(screenText)
echo "--- the oscilloscope:"
echo "$scope"
rises=$(grep -c '`' <<<"$scope" || true)
falls=$(grep -c ',' <<<"$scope" || true)
[ "$rises" -ge 3 ] && [ "$falls" -ge 3 ] || fail "no sine on the scope ($rises rising rows, $falls falling rows)"
traced=$(grep -c '[-`,]' <<<"$scope" || true)
[ "$traced" -ge 6 ] || fail "the trace covers only $traced rows"
sendKeys Right x
waitRow 22 "$legend"
waitRow 2 "gain               |    Gain (dB): -5.5"
echo "ok: oscilloscope"

# Resize: grow, shrink below 40x8 (keys are ignored there), grow back.
resizeSession 120 40
waitRow 1 "Effect queue:                |1. Simple gain"
waitRow 38 "$legend"
waitRow 39 "$title"
hasColour 38 "KEYS: " 44
resizeSession 30 6
waitRow 3 "      Terminal too small"
[ "$(screenText | grep -c .)" = 1 ] || fail "more than the notice on a small terminal"
sendKeys q D
sleep 0.5
[ ! -e "$work/status" ] || fail "a key acted on the too-small screen"
resizeSession 80 24
waitRow 0 "1/2 effects active, preset bank J"
waitRow 1 "Effect queue:      |1. Simple gain"
quit
echo "ok: resize"

# --- Many effects at 120x40: End scrolls the area and the strip.
many=()
for i in $(seq 1 20); do many+=(-fx gain -fx echo); done
run 120x40 "${many[@]}"
waitFor "40 effects active"
waitRow 1 "Effect queue:                |1. Simple gain"
sendKeys End
waitRow 2 "^^^^^^^^^^^^                 |$(screenRow 2 | cut -c31-)"
waitFor "40. Echo (single tap with feedback)"
screenRow 36 | grep -q '^echo' || fail "the selected effect is not above the message line: $(screenRow 36)"
hasColour 36 "echo" 46
sendKeys Home
waitRow 1 "Effect queue:                |1. Simple gain"
waitRow 2 "gain                         |    Gain (dB): 0.0"
quit
echo "ok: scrolling at 120x40"

# --- -preset: the chosen preset, not the last one; the function keys;
# the locks hide their legend entries.
printf '\x00\x01' > "$root/last_preset"
run 80x24 -preset c2 -noquit -nowriteout
waitFor "Loaded preset C2 (0KB)"
waitRow 0 "2 effects active, preset bank C, last preset C2 'opening'"
waitRow 1 "Effect queue:      |1. Echo (single tap with feedback)"
waitRow 6 "                   |    Gain (dB): 3.0"
hasColour 3 "gain" 46
waitRow 22 "KEYS: Add Delete Move Bypass Load Save Edit 0-9(trig)"
hasColour 6 "    Gain" 47
[ "$(od -An -tx1 "$root/last_preset" | tr -d ' ')" = 0001 ] || fail "-preset rewrote last_preset"
# Function keys load the slots of the current bank; F8 steps to the next.
sendKeys F1
waitRow 21 "Preset C1 is empty"
waitRow 0 "0 effects active, preset bank C, last preset C1"
sendKeys F2
waitRow 1 "Effect queue:      |1. Echo (single tap with feedback)"
[ "$(od -An -tx1 "$root/last_preset" | tr -d ' ')" = 0202 ] || fail "F2 did not remember C2 in last_preset"
sendKeys F8
waitRow 0 "2 effects active, preset bank D, last preset C2 'opening'"
tmux -L "$sock" send-keys -t qv q
sleep 0.5
[ ! -e "$work/status" ] || fail "Q quit despite -noquit"
kill -INT "$(programPid)"
waitFor "shutting down"
waitStatus 0
echo "ok: -preset and the locked legend"

# An effect that is not there ends start-up with its reason.
run 80x24 -fx nosuch
waitFor "quarvelle: File not found loading effect 'nosuch'"
waitStatus 1
echo "ok: missing -fx effect"

# --- Started on a terminal below 40x8: the notice, then the screen once
# it grows.
run 36x7 -fx gain
waitRow 3 "         Terminal too small"
resizeSession 80 24
waitRow 2 "gain               |    Gain (dB): 0.0"
waitRow 22 "$legend"
quit
echo "ok: started small"
