#!/usr/bin/env bash
# The preset bank screen in a real terminal (tmux, 80x24 and 120x40) on the
# virtual file device: saving with a description, with and without state,
# loading, renaming, removing and changing banks, with the preset files,
# the state files and last_preset checked byte for byte.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

root="$work/root"
mkdir -p "$root/effects/utility"
cp "$QV_SOURCE_DIR/effects/utility/gain" "$root/effects/utility/gain"
printf 'desc:Keeper\n@init\nx = 0.5;\n@serialize\nfile_var(0, x);\n' > "$root/effects/keeper"
bank="$root/presets/J"

start() {
  startSession "cd '$root' && '$QUARVELLE_BIN' -in 1001 -infile '$QV_SOURCE_DIR/data/demo.wav' -root '$root'; sleep 600" "$1x$2"
  waitFor "preset bank J"
}
keys() { tmux -L "$sock" send-keys -t qv "$@"; }
screenRow() { tmux -L "$sock" capture-pane -p -t qv | sed -n "$(($1 + 1))p"; }
# cells A B [C]: entries laid out every 40 columns.
cells() { local out; out=$(printf '%-40s' "${@:1:$#-1}"); printf '%s%s' "$out" "${!#}"; }
bytes() { od -An -tx1 "$1" | tr -s ' \n' ' '; }
# expectFile PATH TEXT: the file holds exactly TEXT (printf format).
expectFile() {
  local want
  want=$(printf "$2" | od -An -tx1 | tr -s ' \n' ' ')
  [ "$(bytes "$1")" = "$want" ] || fail "$1 holds: $(cat -A "$1")"
}

start 80 24
keys a gain Enter
waitFor "1 effect active"
keys a keeper Enter
waitFor "2 effects active"

# Save with a description; Ctrl+T flips state saving and keeps the text.
keys s
waitFor "Save preset as (save state=on) J1, description:"
[ "$(screenRow 1)" = "$(cells "1: <empty>" "2: <empty>")" ] || fail "cells: $(screenRow 1)"
[ "$(screenRow 23)" = "Save: F1-F10, enter. Ctrl+T toggles state saving" ] || fail "footer: $(screenRow 23)"
keys "Live set"
waitFor "description: Live set"
keys C-t
waitFor "Save preset as (save state=off) J1, description: Live set"
keys C-t
waitFor "Save preset as (save state=on) J1, description: Live set"
keys Enter
waitFor "Saved to preset J1"
waitFor "last preset J1 'Live set'"
expectFile "$bank/01" '#Live set\n0:1:0:keeper\n- - - - - - - - \n0:0:0:utility/gain\n0 - - - - - - - \n'
expectFile "$bank/01_0" '\x00\x00\x00\x3f'
expectFile "$root/last_preset" '\x09\x01'
echo "ok: save with state"

# Slot 2 without state, by F2.
keys s
waitFor "Save preset as (save state=on) J1, description:"
keys C-t BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace Dry
waitFor "Save preset as (save state=off) J1, description: Dry"
keys F2
waitFor "Saved to preset J2"
expectFile "$bank/02" '#Dry\n0:1:0:keeper\n- - - - - - - - \n0:0:0:utility/gain\n0 - - - - - - - \n'
[ ! -e "$bank/02_0" ] || fail "state saved with state saving off"
expectFile "$root/last_preset" '\x09\x02'
echo "ok: save without state"

# Load: the screen opens on the last preset; F1 loads slot 1.
keys l
waitFor "Load preset J2"
[ "$(screenRow 1)" = "$(cells "1: Live set" "2: Dry")" ] || fail "load cells: $(screenRow 1)"
[ "$(screenRow 2)" = "$(cells "   keeper" "   keeper")" ] || fail "names: $(screenRow 2)"
[ "$(screenRow 3)" = "$(cells "   gain" "   gain")" ] || fail "names: $(screenRow 3)"
[ "$(screenRow 23)" = "Load: F1-F10, enter. Delete: Del. Change description: R" ] || fail "footer: $(screenRow 23)"
keys F1
waitFor "Loaded preset J1 (0KB)"
expectFile "$root/last_preset" '\x09\x01'
echo "ok: load"

# Rename slot 1; the effect lines stay as they were.
keys l
waitFor "Load preset J1"
keys r
waitFor "Enter new preset description for J1: Live set"
keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace Renamed Enter
waitFor "1: Renamed"
expectFile "$bank/01" '#Renamed\n0:1:0:keeper\n- - - - - - - - \n0:0:0:utility/gain\n0 - - - - - - - \n'
echo "ok: rename"

# Remove slot 2 after the question; slot 1 and its state stay.
keys Right DC
waitFor "Remove preset in bank J, slot 2 (y/N)?"
keys y
waitFor "2: <empty>"
[ ! -e "$bank/02" ] || fail "slot 2 not removed"
[ -e "$bank/01" ] && [ -e "$bank/01_0" ] || fail "slot 1 went too"
echo "ok: remove"

# Banks change with F12 and F11 and stay changed; ESC cancels.
keys F12
waitFor "Preset bank K (F11-F12 to change bank):"
keys F11
waitFor "Preset bank J (F11-F12 to change bank):"
keys Escape
waitFor "Load preset canceled"
keys q

# Three columns at 120x40.
start 120 40
keys l
waitFor "Load preset J1"
[ "$(screenRow 1)" = "$(cells "1: Renamed" "2: <empty>" "3: <empty>")" ] ||
  fail "120 columns: $(screenRow 1)"
[ "$(screenRow 16)" = "10: <empty>" ] || fail "slot 10 at 40 lines: $(screenRow 16)"
tmux -L "$sock" capture-pane -p -t qv
keys Escape
waitFor "Load preset canceled"
keys q
echo "ok: 120x40"
