#!/usr/bin/env bash
# Effects through the real command line: -fx and -slider on a WAV made by
# sox, the loader's messages on standard error and the exit statuses.
set -euo pipefail
: "${QUARVELLE_BIN:?}" "${QV_SOURCE_DIR:?}"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/effects/mod"
cp "$QV_SOURCE_DIR/tests/fixtures/effects/render/gain" "$work/effects/mod/gain"
cp "$QV_SOURCE_DIR/tests/fixtures/effects/render/broken_sample" "$work/effects/broken"
sox -n -r 44100 -c 2 -e floating-point -b 32 "$work/in.wav" synth 0.5 sine 440 sine 330 gain -6

peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
in_peak=$(peak "$work/in.wav")

# The effect is found by its name below effects/, its slider set to 0.25.
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out.wav" -fx GAIN -slider 1.1=0.25 \
  2>"$work/err" || fail "render with -fx GAIN exited $?: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
out_peak=$(peak "$work/out.wav")
awk -v i="$in_peak" -v o="$out_peak" 'BEGIN { d = o - i / 4; exit !(d < 1e-5 && d > -1e-5) }' ||
  fail "peak $out_peak is not a quarter of $in_peak"

# Bypassed, the same effect leaves the audio as it was.
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/dry.wav" -fx mod/gain:b 2>"$work/err" ||
  fail "bypassed render exited $?"
cmp -s <(sox "$work/in.wav" -t raw -) <(sox "$work/dry.wav" -t raw -) || fail "bypassed effect changed the audio"

# A code error is reported and the render goes on.
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/b.wav" -fx broken 2>"$work/err" ||
  fail "render with a code error exited $?"
grep -qxF "quarvelle: broken: Effect has code error in sample 'Around line 5 'spl0=*;''" "$work/err" ||
  fail "code error message: $(cat "$work/err")"

# A missing effect ends the render with status 1 and no output.
status=0
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/none.wav" -fx gain -fx nope 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "missing effect: exit status $status"
grep -qxF "quarvelle: File not found loading effect 'nope'" "$work/err" || fail "missing effect message: $(cat "$work/err")"
[ ! -e "$work/none.wav" ] || fail "a failed render left an output file"
echo "ok"
