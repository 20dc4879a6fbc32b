#!/usr/bin/env bash
# The browsers in a real terminal (tmux, 80x24 and 120x40) on the virtual
# file device: browsing with the highlight, adding by typed name, bypassed
# and at a position, creating a new effect, removing an effect file, and
# the data browser of a file slider: choosing a file, opening a text data
# file in the editor and back. The queue is checked through the preset file
# that S writes.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

root="$work/root"
mkdir -p "$root/effects/utility" "$root/effects/delay" "$root/data/samples"
cp "$QV_SOURCE_DIR/effects/utility/gain" "$root/effects/utility/gain"
printf 'desc:Echo\n' > "$root/effects/delay/echo"
printf 'desc:Sampler\nslider1:/samples:kick.wav:Sample\n@template slider1\nline\n' > "$root/effects/sampler"
for f in kick.wav snare.wav notes.txt readme; do printf x > "$root/data/samples/$f"; done

start() {
  startSession "cd '$root' && '$QUARVELLE_BIN' -in 1001 -infile '$QV_SOURCE_DIR/data/demo.wav' -root '$root'; sleep 600" "$1x$2"
  waitFor "preset bank J"
}
# cells A B [C]: entries laid out every 40 columns.
cells() { local out; out=$(printf '%-40s' "${@:1:$#-1}"); printf '%s%s' "$out" "${!#}"; }
keys() { tmux -L "$sock" send-keys -t qv "$@"; }
screenRow() { tmux -L "$sock" capture-pane -p -t qv | sed -n "$(($1 + 1))p"; }
# The row with attributes, as tmux sends them to a terminal.
colourRow() { tmux -L "$sock" capture-pane -e -p -t qv | sed -n "$(($1 + 1))p"; }
highlight=$'\e[30m\e[46m'  # black on cyan: colour pair 2

# savedQueue: S, Enter on the offered slot; prints the preset file.
savedQueue() {
  keys s
  waitFor "Save preset as (save state=on) J1, description:"
  keys Enter
  waitFor "Saved to preset J1"
  cat "$root/presets/J/01"
}

start 80 24
keys a
waitFor "Browsing effects: /"
[ "$(screenRow 1)" = "$(cells "[delay/]" "[utility/]")" ] || fail "first row: $(screenRow 1)"
[ "$(screenRow 2)" = "sampler" ] || fail "second row: $(screenRow 2)"
colourRow 1 | grep -qF "${highlight}[delay/]" || fail "the first entry is not highlighted"
[ "$(screenRow 22)" = "Navigate to: delay/" ] || fail "prompt: $(screenRow 22)"
keys Right
waitFor "Navigate to: utility/"
colourRow 1 | grep -qF "${highlight}[utility/]" || fail "the highlight did not move"
keys Enter
waitFor "Browsing effects: /utility/"
waitFor "[<parent>/]"
keys Right
waitFor "Add effect: gain"
keys Enter
waitFor "1 effect active"
echo "ok: browsing and adding"

# A name found anywhere below effects, bypassed, at position 1; a new effect.
keys a
waitFor "Add effect: gain"
keys echo:b:1 Enter
waitFor "1/2 effects active"
keys a
waitFor "Add effect: gain"
keys + fresh
waitFor "Add effect: +fresh"
keys Enter
waitFor "2/3 effects active"
[ -s "$root/effects/utility/fresh" ] || fail "the new effect file was not created"
want=$'0:1:0:utility/fresh\n0 - - - - - - - \n1:0:0:delay/echo\n- - - - - - - - \n0:0:0:utility/gain\n0 - - - - - - - '
[ "$(savedQueue)" = "$want" ] || fail "queue: $(cat "$root/presets/J/01")"
echo "ok: bypassed, at a position, created"

# Removing an effect file asks first.
keys a
waitFor "Browsing effects: /utility/"
keys fresh C-d
waitFor "Remove effect (y/N)?"
keys n
waitFor "Add effect: "
[ -e "$root/effects/utility/fresh" ] || fail "removed on n"
keys fresh C-d
waitFor "Remove effect (y/N)?"
keys y
waitFor "(append :b to bypass"
for ((i = 0; i < 50; i++)); do [ ! -e "$root/effects/utility/fresh" ] && break; sleep 0.1; done
[ ! -e "$root/effects/utility/fresh" ] || fail "not removed on y"
keys Escape
waitFor "Add canceled with ESC"
echo "ok: removing an effect file"

# The data browser of a file slider.
keys a ../ Enter
waitFor "Browsing effects: /"
keys sampler Enter
waitFor "3/4 effects active"
keys Enter
waitFor "Browsing: /samples/"
[ "$(screenRow 1)" = "$(cells kick notes)" ] || fail "data row: $(screenRow 1)"
[ "$(screenRow 2)" = "snare" ] || fail "data row 2: $(screenRow 2)"
[ "$(screenRow 22)" = "Sample: kick" ] || fail "data prompt: $(screenRow 22)"
[ "$(screenRow 23)" = "Ctrl+N or Insert to create new data file" ] || fail "data footer: $(screenRow 23)"
keys Right
waitFor "Ctrl+E to edit data file, Ctrl+N or Insert to create new data file"
keys C-e
waitFor "Editing data file: $root/data/samples/notes.txt"
keys C-q
waitFor "Browsing: /samples/"
waitFor "Sample: notes"
keys Left Down
waitFor "Sample: snare"
keys Enter
waitFor "3/4 effects active"
savedQueue | grep -qx "snare.wav - - - - - - - " || fail "the slider did not take snare.wav: $(cat "$root/presets/J/01")"
echo "ok: choosing a data file"
keys q

# Three columns at 120x40.
start 120 40
keys a
waitFor "Browsing effects: /"
[ "$(screenRow 1)" = "$(cells "[delay/]" "[utility/]" sampler)" ] ||
  fail "120 columns: $(screenRow 1)"
[ "$(screenRow 38)" = "Navigate to: delay/" ] || fail "prompt at 40 lines: $(screenRow 38)"
keys Escape
waitFor "Add canceled with ESC"
keys q
echo "ok: 120x40"
