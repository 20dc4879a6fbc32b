#!/usr/bin/env bash
# What each shipped effect costs: 20 s of 48 kHz stereo float (pink noise)
# rendered through the effect alone, at its default settings, on the native
# back end. The figure is the render's speed in times real time, from its
# CPU time (user + system, best of RUNS runs): on an idle machine that is
# its wall time, and on a busy one it is not thrown off by other work. The
# first row renders with no effect at all: reading and writing the files.
# Prints the Markdown table of docs/effects.md's cost column.
#   bash bench/effects_cost.sh     (QUARVELLE=path picks another binary,
#                                   RUNS=n the runs per effect, AUDIO=s the
#                                   length of the input in seconds)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
qv=${QUARVELLE:-$src/build/quarvelle}
runs=${RUNS:-3}
audio=${AUDIO:-20}
if [[ ! -x $qv ]]; then
  (cd "$src" && bash scripts/build build)
fi
command -v sox >/dev/null || { echo "effects_cost: sox is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth "$audio" pinknoise vol 0.3

# The convolver with its longest response (the hall) needs a preset to
# pick the file: a root of its own with the checkout's effects and data.
mkdir -p "$work/root/presets/A"
ln -s "$src/effects" "$work/root/effects"
ln -s "$src/data" "$work/root/data"
printf '0:0:0:reverb/convolver\nhall.wav 30 0 - - - - - \n' >"$work/root/presets/A/01"

# cpu ARGS...: the CPU seconds of one render with these options.
cpu() {
  local TIMEFORMAT='%U %S'
  { time env -u QUARVELLE_VM "$qv" -render "$work/in.wav" "$work/out.wav" "$@" >/dev/null 2>&1; } 2>"$work/t"
  awk '{ printf "%.3f", $1 + $2 }' "$work/t"
}

# best ARGS...: times real time, from the fastest of $runs renders.
best() {
  local fastest="" t i
  for ((i = 0; i < runs; i++)); do
    t=$(cpu "$@")
    if [[ -z $fastest ]] || awk -v a="$t" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then fastest=$t; fi
  done
  awk -v s="$audio" -v t="$fastest" 'BEGIN { if (t > 0) printf "%.0f", s / t; else print "-" }'
}

echo "| effect | render speed (x real time, 48 kHz stereo, native) |"
echo "|---|---:|"
echo "| (no effect: file input and output) | $(best -root "$src") |"
while IFS= read -r path; do
  name=${path#"$src"/effects/}
  echo "| $name | $(best -root "$src" -fx "$name") |"
done < <(find "$src/effects" -type f ! -name '.*' | sort)
echo "| reverb/convolver with hall.wav (1.9 s) | $(best -root "$work/root" -preset A1) |"
