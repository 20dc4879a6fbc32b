#!/usr/bin/env bash
# A render says what it did: a truncated input is rendered as far as it goes
# with a warning giving the frames read and the frames its header promised;
# a preset slot that holds nothing is an error that leaves no output.
set -euo pipefail
bin=${QUARVELLE_BIN:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- Truncated inputs --------------------------------------------------------
# name | sox options | bytes cut off the end | frames left (the 44-byte
# header of a plain PCM file, or 80 of float, counted out of the size).
sox -q -n -r 8000 -c 2 -b 16 -t wavpcm s16.wav synth 1 sine 440
sox -q -n -r 8000 -c 1 -b 32 -e floating-point f32.wav synth 1 sine 440
cases=(
  "s16.wav|4000|1000"   # whole frames gone
  "s16.wav|4001|1001"   # and part of one more
  "f32.wav|8|2"
)
for c in "${cases[@]}"; do
  IFS='|' read -r input cut gone <<<"$c"
  promised=$(soxi -s "$input")
  size=$(stat -c %s "$input")
  head -c $((size - cut)) "$input" >cut.wav
  read_frames=$((promised - gone))
  set +e
  "$bin" -render cut.wav out.wav 2>err.txt
  status=$?
  set -e
  [ $status -eq 0 ] || fail "$input -$cut: exit status $status: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$input -$cut: expected one line: $(cat err.txt)"
  grep -qF "cut.wav" err.txt && grep -qw "$read_frames" err.txt && grep -qw "$promised" err.txt ||
    fail "$input -$cut: warning does not give $read_frames of $promised frames: $(cat err.txt)"
  [ "$(soxi -s out.wav)" = "$read_frames" ] || fail "$input -$cut: output has $(soxi -s out.wav) frames"
done
# A whole file renders without a word.
"$bin" -render s16.wav out.wav 2>err.txt
[ ! -s err.txt ] || fail "a whole input drew: $(cat err.txt)"

# --- Preset slots that hold nothing ------------------------------------------
mkdir -p root/presets/A root/presets/B root/effects
: >root/presets/A/05
echo "#only a description" >root/presets/B/02
for slot in Z11 A0 A5 B2; do
  rm -f out.wav
  set +e
  "$bin" -root root -render s16.wav out.wav -preset "$slot" 2>err.txt
  status=$?
  set -e
  [ $status -eq 1 ] || fail "-preset $slot: exit status $status"
  [ ! -e out.wav ] || fail "-preset $slot: an output was written"
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -qF -- "$slot" err.txt || fail "-preset $slot: message $(cat err.txt)"
done

echo "render reports passed"
