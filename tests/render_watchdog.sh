#!/usr/bin/env bash
# A runaway effect in an offline render: the watchdog stops it after two
# seconds of processor time, says so on standard error, bypasses it and the
# render goes on; SIGTERM ends a render whatever its effects do, at once,
# with no output file left behind.
set -euo pipefail
: "${QUARVELLE_BIN:?}"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/effects"
printf 'desc:Runaway\n@sample\nloop(1000000, loop(1000000, n += 1));\nspl0 = 0;\n' >"$work/effects/runaway"
printf 'desc:Runaway slider\nslider1:0<0,1>X\n@slider\nloop(1000000, while(n += 1; 1));\n' >"$work/effects/runslider"
printf 'desc:Half\n@sample\nspl0 *= 0.5;\nspl1 *= 0.5;\n' >"$work/effects/half"
sox -n -r 48000 -c 2 -e floating-point -b 32 "$work/in.wav" synth 0.5 sine 440 gain -6
sox "$work/in.wav" "$work/half.wav" vol 0.5

# Stopped and bypassed: effect 1 is named, the render ends normally, and
# what is heard is the rest of the chain.
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out.wav" -fx runaway -fx half 2>"$work/err" ||
  fail "render with a runaway effect exited $?: $(cat "$work/err")"
[ "$(cat "$work/err")" = "Effect 1 stopped: code ran too long (bypassed)" ] ||
  fail "messages: $(cat "$work/err")"
cmp -s <(sox "$work/out.wav" -t raw -) <(sox "$work/half.wav" -t raw -) ||
  fail "the output is not the input through the second effect alone"

# Processor time a process has used, in hundredths of a second.
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Sends SIGTERM once the render has been in its runaway code for a while
# (well before the watchdog's two seconds), then expects it gone within a
# second, with status 1 and no file of any kind left next to its output.
interrupt() {
  local what=$1
  for _ in $(seq 600); do [ "$(cpu "$pid")" -ge 40 ] && break; sleep 0.05; done
  [ "$(cpu "$pid")" -lt 150 ] || fail "$what: the watchdog's budget is nearly used up before SIGTERM"
  kill -TERM "$pid"
  local start
  start=$(date +%s%N)
  while kill -0 "$pid" 2>/dev/null && [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 1000 ]; do sleep 0.02; done
  kill -0 "$pid" 2>/dev/null && fail "$what: still running a second after SIGTERM"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 1 ] || fail "$what: exited $status: $(cat "$work/err")"
  [ -z "$(ls "$work/out")" ] || fail "$what: left $(ls "$work/out")"
}

# SIGTERM while the runaway runs in the render loop.
mkdir "$work/out"
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out/term.wav" -fx runaway 2>"$work/err" &
pid=$!
interrupt "render"
grep -qxF "quarvelle: $work/out/term.wav: render interrupted" "$work/err" || fail "messages: $(cat "$work/err")"

# A runaway @slider in the set-up (-slider runs it at once): the render ends
# before it makes its output.
"$QUARVELLE_BIN" -root "$work" -render "$work/in.wav" "$work/out/set.wav" -fx runslider -slider 1.1=1 2>"$work/err" &
pid=$!
interrupt "set-up"
echo "ok"
