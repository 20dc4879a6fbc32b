#!/usr/bin/env bash
# MIDI control end to end on a JACK server with its dummy driver: Quarvelle
# runs in tmux (80x24) on the JACK device, and qv_midi_send, a JACK client,
# plays the controller into quarvelle:midi_in. A Program Change loads a
# preset, a controller turns the slider on its knob, a note fires a trigger
# that an effect copies into a slider, a controller moved on the knob prompt
# is learned (and written to midi_map), and Bank Select with a Program Change
# loads a preset of another bank.
set -euo pipefail
source "$(dirname "$0")/lib/jack.sh"
: "${QV_BINARY_DIR:?}"
sender=$QV_BINARY_DIR/qv_midi_send
[ -x "$sender" ] || { echo "$sender is not built"; exit 1; }

root=$work/root
mkdir -p "$root/effects/test" "$root/data" "$root/presets/A" "$root/presets/B"
cat > "$root/effects/test/catch" <<'EOF'
desc:Trigger catcher
slider1:0<-10,10,0.1>Level
slider2:0<0,1023,1>Trigger
@block
trigger ? (slider2 = trigger; sliderchange(slider2););
EOF
printf 'desc:Second\nslider1:5<0,10,1>Depth\n' > "$root/effects/test/second"
# A1: the catcher with Level on knob 1; B3: the second effect.
printf '#catch\n0:0:0:test/catch\n0@1 0 \n' > "$root/presets/A/01"
printf '#second\n0:0:0:test/second\n5 \n' > "$root/presets/B/03"

# midi HEX...: one JACK MIDI event per argument, sent to quarvelle:midi_in.
midi() {
  echo "send: $*"
  "$sender" quarvelle:midi_in "$@" >"$work/send.log" 2>&1 || fail "qv_midi_send $*: $(cat "$work/send.log")"
}

jackStart qvmidi 256
startSession "cd '$work' && '$QUARVELLE_BIN' -in 1002 -root '$root' 2>'$work/err'; echo \$? > '$work/status'; sleep 600" 80x24
waitFor "preset bank J" 20
waitPort quarvelle-midi:midi_in

# Program Change 0: slot 1 of bank A.
midi c000
waitFor "Loaded preset A1"
waitFor "<1>Level: 0"
echo "ok: Program Change 0 loaded preset A1"

# Controller 21 (knob 1 by default) at 127: the top of the slider.
midi b0157f
waitFor "<1>Level: 10"
echo "ok: CC 21 = 127 turned knob 1: $(screenText | grep -o '<1>Level: [0-9.-]*')"

# Note On E4 (64): trigger bit 4, copied into the Trigger slider.
midi 90407f 804000
waitFor "Trigger: 16"
echo "ok: Note On 64 fired trigger 4: $(screenText | grep -o 'Trigger: [0-9]*')"

# Learn: K on the Trigger slider, then controller 74 moves. Knob 1 is taken,
# so the new controller gets knob 2, and turns the slider from then on.
sendKeys Down k
waitFor "Select a knob"
midi b04a40
waitFor "CC 74 -> knob 2"
grep -qx '74 2' "$root/midi_map" || fail "midi_map: $(cat "$root/midi_map" 2>&1)"
midi b04a00
waitFor "<2>Trigger: 0"
echo "ok: CC 74 learned on the knob prompt: 'CC 74 -> knob 2', midi_map holds '74 2'"

# Bank Select B, then Program Change 2: slot 3 of bank B.
midi b00001 c002
waitFor "Loaded preset B3"
waitFor "preset bank B"
waitFor "Depth: 5"
echo "ok: Bank Select 1 and Program Change 2 loaded preset B3"

sendKeys q
for ((i = 0; i < 150; i++)); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status '$(cat "$work/status" 2>/dev/null)'"
waitFor "MIDI input: JACK port quarvelle-midi:midi_in" 1
if screenText | grep -q "MIDI input: ALSA sequencer"; then
  echo "ok: the ALSA sequencer input was open too"
else
  echo "note: no ALSA sequencer on this machine; its input did not run"
fi
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
echo "ok: quit cleanly"
