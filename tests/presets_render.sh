#!/usr/bin/env bash
# The program itself rendering through a preset: "-preset A3" loads the
# preset and its state file before the -fx effects, its message goes to
# standard error, and a missing preset does not stop the render.
set -euo pipefail
: "${QUARVELLE_BIN:?}" "${QV_SOURCE_DIR:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/presets/A"
cp -r "$QV_SOURCE_DIR/tests/fixtures/presets/effects" "$work/effects"
sox -R -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 0.5 sine 440 gain -1
printf '#e2e\n0:0:0:util/gain\n0.5 \n0:1:0:stategain\n- \n' > "$work/presets/A/03"
printf '\x00\x00\x80\x3e' > "$work/presets/A/03_1"   # 0.25 as a little-endian float

peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
# near OUT IN WANT: the peak of OUT is WANT times that of IN, within rounding.
near() {
  awk -v a="$(peak "$1")" -v b="$(peak "$2")" -v w="$3" \
    'BEGIN { r = a / b; if (r < w - 0.002 || r > w + 0.002) { print "ratio " r ", wanted " w; exit 1 } }'
}

"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out.wav" -preset A3 -fx util/gain \
  -slider 3.1=0.5 2>"$work/err"
grep -qx 'Loaded preset A3 (0KB)' "$work/err" || { echo "stderr was:"; cat "$work/err"; exit 1; }
near "$work/out.wav" "$work/in.wav" 0.0625  # 0.5 x 0.25 from the preset, 0.5 from -fx

# An empty slot is an error, not a copy of the input.
if "$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out2.wav" -preset b9 2>"$work/err"; then
  echo "an empty preset slot rendered"; exit 1
fi
grep -qx "quarvelle: -preset B9: the slot is empty ($work/presets/B/09)" "$work/err" ||
  { echo "stderr was:"; cat "$work/err"; exit 1; }
[ ! -e "$work/out2.wav" ] || { echo "an empty preset slot left an output"; exit 1; }

if "$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out3.wav" -preset 3A 2>"$work/err"; then
  echo "a bad preset name was accepted"; exit 1
fi
grep -q 'bank letter and a slot' "$work/err"
echo "presets_render: ok"
