#!/usr/bin/env bash
# Offline render through an empty queue: files made by sox come back with
# bit-identical sample data in the same format; bad inputs and outputs fail
# with one line naming the file and exit status 1, leaving nothing behind.
set -euo pipefail
bin=${QUARVELLE_BIN:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# name, sox output options (the wavpcm type forces a plain PCM header where
# sox would write WAVE_FORMAT_EXTENSIBLE).
cases=(
  "s16_stereo|-r 44100 -c 2 -b 16 -e signed"
  "s16_mono|-r 8000 -c 1 -b 16 -e signed"
  "s24_extensible|-r 48000 -c 2 -b 24 -e signed"
  "s24_plain|-r 48000 -c 2 -b 24 -e signed -t wavpcm"
  "s24_mono|-r 96000 -c 1 -b 24 -e signed"
  "s32_stereo|-r 32000 -c 2 -b 32 -e signed"
  "f32_stereo|-r 22050 -c 2 -b 32 -e floating-point"
  "f32_mono|-r 44100 -c 1 -b 32 -e floating-point"
)
for c in "${cases[@]}"; do
  name=${c%%|*}
  opts=${c#*|}
  # A chord with noise, long enough for several buffers and an odd tail.
  # shellcheck disable=SC2086
  sox -q -n $opts "$name.wav" synth 1.37 sine 440 sine 557 whitenoise gain -3
  "$bin" -render "$name.wav" "out_$name.wav" || fail "$name: exit status $?"
  [ "$(sox "$name.wav" -t raw - | md5sum)" = "$(sox "out_$name.wav" -t raw - | md5sum)" ] ||
    fail "$name: sample data differs"
  for field in r c b e; do
    [ "$(soxi -$field "$name.wav")" = "$(soxi -$field "out_$name.wav")" ] || fail "$name: soxi -$field differs"
  done
  [ "$(soxi -s "out_$name.wav")" = "$(soxi -s "$name.wav")" ] || fail "$name: length differs"
done

# Small and odd buffer sizes cut the file differently, same result.
for size in 1 6 1000 100000; do
  "$bin" -render s16_stereo.wav "buf_$size.wav" -bufsize "$size"
  cmp -s <(sox s16_stereo.wav -t raw -) <(sox "buf_$size.wav" -t raw -) || fail "-bufsize $size"
done

# Rendering over an existing file replaces it only when done.
cp s16_mono.wav replaced.wav
"$bin" -render s16_stereo.wav replaced.wav
[ "$(soxi -c replaced.wav)" = 2 ] || fail "existing output not replaced"

expect_failure() {  # file-in-message, then the command line
  local file=$1; shift
  set +e
  "$bin" "$@" >stdout.txt 2>stderr.txt
  local status=$?
  set -e
  [ $status -eq 1 ] || fail "$*: exit status $status"
  [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "$*: expected one line, got: $(cat stderr.txt)"
  grep -qF -- "$file" stderr.txt || fail "$*: message does not name $file: $(cat stderr.txt)"
}
sox -q -n -r 8000 -c 1 -b 8 -e unsigned u8.wav synth 0.1 sine 300
sox -q -n -r 8000 -c 3 -b 16 three.wav synth 0.1 sine 300
sox -q -n -r 8000 -c 1 -b 8 -e a-law alaw.wav synth 0.1 sine 300
echo "not audio" > text.wav
head -c 30 s16_stereo.wav > short.wav
mkdir sub readonly
chmod 555 readonly

expect_failure missing.wav -render missing.wav out.wav
expect_failure u8.wav -render u8.wav out.wav
expect_failure three.wav -render three.wav out.wav
expect_failure alaw.wav -render alaw.wav out.wav
expect_failure text.wav -render text.wav out.wav
expect_failure short.wav -render short.wav out.wav
expect_failure sub -render sub out.wav
expect_failure nodir/out.wav -render s16_stereo.wav nodir/out.wav
if [ "$(id -u)" != 0 ]; then
  expect_failure readonly/out.wav -render s16_stereo.wav readonly/out.wav
fi
expect_failure -bogus -render s16_stereo.wav out.wav -bogus
expect_failure -render -render s16_stereo.wav
[ ! -e out.wav ] || fail "a failed render left out.wav"
leftovers=$(find . -name '.*.wav.??????' | head -n 1)
[ -z "$leftovers" ] || fail "temporary file left behind: $leftovers"

# A progress bar only on a terminal and only for inputs of some length.
sox -q -n -r 8000 -c 1 -b 16 long.wav synth 30 sine 300
"$bin" -render long.wav out_long.wav 2>progress.txt
[ ! -s progress.txt ] || fail "progress written to a file"
if command -v script >/dev/null; then
  script -qec "'$bin' -render long.wav out_long2.wav" /dev/null >tty.txt
  grep -q "100%" tty.txt || fail "no progress bar on a terminal: $(cat tty.txt)"
  script -qec "'$bin' -render s16_mono.wav out_short.wav" /dev/null >tty2.txt
  ! grep -q "%" tty2.txt || fail "progress bar for a short input"
fi
chmod 755 readonly
echo "render round trips passed"
