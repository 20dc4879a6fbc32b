#!/usr/bin/env bash
# The installed tree: `cmake --install` into a fresh prefix, then the
# launcher in bin renders through an effect shipped in lib/quarvelle/effects,
# started from an unrelated directory so nothing comes from the checkout.
set -euo pipefail
: "${QUARVELLE_BIN:?}" "${QV_BINARY_DIR:?}"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$QV_BINARY_DIR" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
[ -x "$work/prefix/bin/quarvelle" ] || fail "no launcher in bin"
[ -x "$work/prefix/lib/quarvelle/quarvelle" ] || fail "no program in lib/quarvelle"
[ -f "$work/prefix/lib/quarvelle/effects/utility/gain" ] || fail "shipped effects not installed"
[ -f "$work/prefix/lib/quarvelle/data/demo.wav" ] || fail "data not installed"

sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 0.5 sine 480 gain -6
mkdir "$work/elsewhere"
# -6 dB on the shipped gain halves the level (to within 16-bit rounding).
(cd "$work/elsewhere" && "$work/prefix/bin/quarvelle" -render "$work/in.wav" "$work/out.wav" \
  -fx gain -slider 1.1=-6.0206 2>"$work/err") || fail "installed render failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
in_peak=$(peak "$work/in.wav") out_peak=$(peak "$work/out.wav")
awk -v i="$in_peak" -v o="$out_peak" 'BEGIN { d = o - i / 2; exit !(d < 1e-4 && d > -1e-4) }' ||
  fail "peak $out_peak is not half of $in_peak"

# A symlink to the launcher (as in /usr/local/bin) still finds the tree.
ln -s "$work/prefix/bin/quarvelle" "$work/qv"
"$work/qv" -render "$work/in.wav" "$work/out2.wav" -fx utility/gain 2>"$work/err" ||
  fail "render through a symlinked launcher failed: $(cat "$work/err")"
echo "ok"
