#!/usr/bin/env bash
# Times the three effect kernels in bench/kernels/effects (biquad cascade,
# modulated delay line, envelope follower with soft clip) rendered over 240 s
# of 48 kHz stereo float audio by the native and the portable back end, next
# to the same arithmetic in C++ -O2 (bench/kernels/reference.cpp) and LuaJIT
# (bench/kernels/kernels.lua). Each runs as a whole process; its "empty"
# kernel's time is subtracted so start-up and file I/O drop out. Also prints
# how far each output lies from the C++ one, so the race is a fair one.
#   bash bench/render_kernels.sh        (QUARVELLE=path picks another binary,
#                                        RUNS=n the number of runs, best kept,
#                                        LENGTH=seconds of audio,
#                                        BASELINE=another binary's native
#                                        back end timed in the same runs,
#                                        MODE=cpu for user+system time,
#                                        MODE=wall for wall-clock time)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
kdir=$src/bench/kernels
runs=${RUNS:-5}
length=${LENGTH:-240}
qv=${QUARVELLE:-$src/build/quarvelle}
if [[ ! -x $qv ]]; then
  (cd "$src" && bash scripts/build build)
fi
for tool in sox g++ luajit; do
  command -v "$tool" >/dev/null || { echo "render_kernels: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth "$length" pinknoise vol 0.5
g++ -O2 -o "$work/reference" "$kdir/reference.cpp"

run_native()   { env -u QUARVELLE_VM "$qv" -root "$kdir" -render "$work/in.wav" "$2" -fx "$1" >/dev/null; }
run_portable() { QUARVELLE_VM=portable "$qv" -root "$kdir" -render "$work/in.wav" "$2" -fx "$1" >/dev/null; }
run_cpp()      { "$work/reference" "$1" "$work/in.wav" "$2"; }
run_luajit()   { luajit "$kdir/kernels.lua" "$1" "$work/in.wav" "$2"; }
run_base()     { env -u QUARVELLE_VM "$BASELINE" -root "$kdir" -render "$work/in.wav" "$2" -fx "$1" >/dev/null; }

# Each run is timed by the processor time it spent in user mode, which a
# busy machine disturbs far less than wall time: the kernels compute there,
# while the system time is the same file I/O and page faults for every
# kernel and swings by a tenth of a second from run to run. MODE=cpu adds
# the system time, MODE=wall times the wall clock instead. The runs go
# round every implementation and kernel in turn, so a burst of load from a
# neighbour falls on all of them alike, and the fastest of each is kept.
impls=(native portable cpp luajit)
[[ -n ${BASELINE:-} ]] && impls+=(base)
kernels=(biquad chorus clip)
declare -A secs
TIMEFORMAT='%R %U %S'
for ((r = 0; r < runs; r++)); do
  for impl in "${impls[@]}"; do
    for k in empty "${kernels[@]}"; do
      out=$( { time "run_$impl" "$k" "$work/${impl}_$k.wav" >/dev/null; } 2>&1)
      case ${MODE:-user} in
        wall) t=$(awk '{ printf "%.3f", $1 }' <<<"$out") ;;
        cpu) t=$(awk '{ printf "%.3f", $2 + $3 }' <<<"$out") ;;
        *) t=$(awk '{ printf "%.3f", $2 }' <<<"$out") ;;
      esac
      if [[ -z ${secs[$impl,$k]:-} ]] || awk -v a="$t" -v b="${secs[$impl,$k]}" 'BEGIN { exit !(a < b) }'; then
        secs[$impl,$k]=$t
      fi
    done
  done
done

dsp() { awk -v a="${secs[$1,$2]}" -v b="${secs[$1,empty]}" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "$length s of 48 kHz stereo float, best of $runs interleaved runs, ${MODE:-user} seconds"
printf '%-8s | %8s %8s %8s %8s\n' "empty" "${secs[native,empty]}" "${secs[portable,empty]}" \
  "${secs[cpp,empty]}" "${secs[luajit,empty]}"
echo
echo "DSP seconds (kernel minus empty)"
printf '%-8s | %8s %8s %8s %8s | %10s %13s\n' kernel native portable "C++ -O2" LuaJIT native/C++ native/LuaJIT
for k in "${kernels[@]}"; do
  n=$(dsp native "$k") p=$(dsp portable "$k") c=$(dsp cpp "$k") l=$(dsp luajit "$k")
  printf '%-8s | %8s %8s %8s %8s | %10s %13s\n' "$k" "$n" "$p" "$c" "$l" "$(ratio "$n" "$c")" "$(ratio "$n" "$l")"
done
echo
echo "largest sample difference from the C++ output"
printf '%-8s | %10s %10s %10s\n' kernel native portable LuaJIT
for k in empty "${kernels[@]}"; do
  printf '%-8s |' "$k"
  for impl in native portable luajit; do
    printf ' %10s' "$("$work/reference" compare "$work/cpp_$k.wav" "$work/${impl}_$k.wav")"
  done
  echo
done
if [[ -n ${BASELINE:-} ]]; then
  echo
  echo "baseline $BASELINE (native back end), timed in the same runs"
  printf '%-8s | %8s %8s | %10s %13s\n' kernel baseline native base/C++ native/base
  for k in "${kernels[@]}"; do
    b=$(dsp base "$k") n=$(dsp native "$k") c=$(dsp cpp "$k")
    printf '%-8s | %8s %8s | %10s %13s\n' "$k" "$b" "$n" "$(ratio "$b" "$c")" "$(ratio "$n" "$b")"
  done
fi
