#!/usr/bin/env bash
# The editor in a real terminal (tmux), at 80x24 and 120x40, on the file
# device playing a steady sine: open the running effect with E, change its
# gain, save and hear the change in the output file; a code error after
# saving; symbol lookup with the live value; find and find next; automatic
# recompiling; save as a new effect; the help viewer with its limits and
# positions kept across editors; the quit prompt; the syntax colours.
# Screens are kept in $QV_BINARY_DIR/editor_screens.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

shots="${QV_BINARY_DIR:-$work}/editor_screens"
mkdir -p "$shots"

keys() { tmux -L "$sock" send-keys -t qv "$@"; }
screen() { tmux -L "$sock" capture-pane -p -t qv; }
colours() { tmux -L "$sock" capture-pane -e -p -t qv; }
shot() { screen > "$shots/$1.txt"; }

# waitGone TEXT: polls until TEXT is no longer on the screen.
waitGone() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "'$1' stayed on the screen"
}

# hasBold TEXT, notBold TEXT: whether TEXT follows the switch to bold
# (tmux writes it as ESC [1m).
hasBold() { colours | grep -qF -- $'\e[1m'"$1" || fail "'$1' is not bold"; }
notBold() { colours | grep -qF -- $'\e[1m'"$1" && fail "'$1' is bold"; return 0; }

rms() { sox "$work/out.wav" -n trim "$@" stat 2>&1 | awk '/RMS +amp/ {print $3}'; }

mkdir -p "$work/effects" "$work/presets/A" "$work/data"
cat > "$work/effects/gain" <<'FX'
desc:Editor test gain
slider1:1<0,2,0.1>Gain

@slider
g = slider1;

@sample
spl0 *= g;
spl1 *= g;
FX
printf '#editor test\n0:0:0:gain\n1 \n' > "$work/presets/A/01"
printf '\x00\x01' > "$work/last_preset"
sox -n -r 48000 -c 2 -b 16 "$work/sine.wav" synth 2 sine 440 vol 0.5

run() {
  startSession "'$QUARVELLE_BIN' -in 1001 -infile '$work/sine.wav' -outfile '$work/out.wav' -root '$work'; sleep 600" "$1" "$2"
  waitFor "Loaded preset A1" 20
}

quitProgram() {
  keys q
  waitFor "shutting down" 20
}

# --- 80x24: the whole round -------------------------------------------
run 80 24
keys E
waitFor "Editing effect: $work/effects/gain"
waitFor "Line 1/9, Col 0 [INS]"
shot editor_80x24
hasBold "desc:"
hasBold "@slider"
hasBold "="
hasBold "<"
notBold "Editor test gain"
colours | head -1 | grep -qF '41m' || fail "the title row is not on red"
echo "ok: editor opened with syntax colours"

# The gain halves; the change is heard at once.
keys Down Down Down Down End Left ' * 0.5' C-s
waitFor "Saved and recompiled effect"
grep -qF "g = slider1 * 0.5;" "$work/effects/gain" || fail "the file was not saved"
sleep 1
echo "ok: saved and recompiled"

keys '+' C-s
waitFor "Effect has code error in slider 'Around line 5 'g = slider1 * 0.5+;''"
keys C-z
waitFor "Undid action"
keys C-s
waitFor "Saved and recompiled effect"
echo "ok: code error shown after save"

keys Home C-k
waitFor "'g' = 0.500000"
echo "ok: symbol lookup shows the running value"

keys C-f spl Enter
waitFor "Found 'spl'"
waitFor "Line 8/9, Col 0"
keys C-g
waitFor "Line 9/9, Col 0"
keys C-g
waitFor "Found (wrapped) 'spl'"
waitFor "Line 8/9, Col 0"
echo "ok: find and find next"

# Automatic recompiling: every key rebuilds the effect, nothing is saved.
keys C-r
waitFor "[INS-R]"
keys Up Up Up End Left BSpace 25
waitFor "Line 5/9, Col 18 [INS-R]M"
for ((i = 0; i < 50; i++)); do
  keys Home C-k
  screen | grep -qF "'g' = 0.250000" && break
  sleep 0.2
done
waitFor "'g' = 0.250000"
grep -qF "* 0.5;" "$work/effects/gain" || fail "auto recompile saved the file"
keys C-r
waitFor "Line 5/9, Col 0 [INS]M"
echo "ok: auto recompile"

keys C-n
waitFor "Save as new name (ESC to cancel): gain"
keys 2 Enter
waitFor "Create new effect (changes to last effect will be lost)? (Y/n)?"
keys y
waitFor "Wrote out new effect."
waitFor "Editing effect: $work/effects/gain2"
grep -qF "g = slider1 * 0.25;" "$work/effects/gain2" || fail "the new effect was not written"
grep -qF "g = slider1 * 0.5;" "$work/effects/gain" || fail "the old effect changed"
echo "ok: save as new effect"

keys F1
waitFor "Hit ESC to return to editor..."
waitFor "Editor Controls     Effect Format       Code format         Reference"
shot help_80x24
keys Right Right Right Right
waitFor "Quarvelle Code Reference"
shot help_reference_80x24
for ((i = 0; i < 25; i++)); do keys NPage; done
waitFor "<end>"
screen | sed -n 22p | grep -qxF "<end>" || fail "the last entry is not on row LINES-3"
shot help_end_80x24
keys Left Escape
waitFor "KEYS: F1(Help)"
echo "ok: help viewer"

keys x C-q
waitFor "Effect modified: Save (y/n/C)?"
keys Escape
sleep 0.6
screen | grep -qF "Effect modified: Save (y/n/C)?" || fail "ESC left the save prompt"
keys c
waitFor "KEYS: F1(Help)"
keys C-q
waitFor "Effect modified: Save (y/n/C)?"
keys n
waitGone "Editing effect:"
grep -q '^xg' "$work/effects/gain2" && fail "n saved the file"
echo "ok: quit prompt with unsaved changes"

# The viewer reopens where it was left, in a new editor.
keys E
waitFor "Editing effect: $work/effects/gain2"
keys F1
waitFor "Writing code with Quarvelle"
keys Right
waitFor "<end>"
keys Escape
waitFor "KEYS: F1(Help)"
keys C-q
waitGone "Editing effect:"
echo "ok: help positions kept across editors"
quitProgram

before=$(rms 0.2 0.5)
after=$(rms -0.5)
awk -v a="$before" -v b="$after" 'BEGIN { r = b / a; exit !(a > 0.3 && r > 0.2 && r < 0.3) }' ||
  fail "output RMS $before before and $after after: not a quarter"
echo "ok: the output level went from $before to $after"

# --- 120x40: layout on a larger terminal -------------------------------
rm -f "$work/out.wav"
run 120 40
keys E
waitFor "Line 1/9, Col 0 [INS]"
[ "$(screen | sed -n 40p | cut -c93-)" = "Line 1/9, Col 0 [INS]" ] || fail "the status is not at COLS - 28"
shot editor_120x40
keys F1
waitFor "Editor Controls               Effect Format                 Code format                   Reference"
shot help_120x40
keys Right Right Right
waitFor "Quarvelle Code Reference"
for ((i = 0; i < 15; i++)); do keys NPage; done
waitFor "<end>"
screen | sed -n 38p | grep -qxF "<end>" || fail "the last entry is not on row LINES-3"
for ((i = 0; i < 15; i++)); do keys PPage; done
waitFor "Quarvelle Code Reference"
keys Escape
waitFor "KEYS: F1(Help)"
keys C-q
waitGone "Editing effect:"
quitProgram
echo "ok: 120x40"
