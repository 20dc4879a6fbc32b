#!/usr/bin/env bash
# Quarvelle on a JACK server adds no latency: at periods of 64, 256 and 1024
# frames, jack_iodelay looped through one channel of Quarvelle measures the
# same round trip as a second jack_iodelay looped through jack_thru in the
# same run. Frame counts are exact, so this is a correctness test. Also: the
# JACK device is listed only while a server runs, the title line shows the
# server's period, and a -bufsize that differs is answered on standard error.
set -euo pipefail
source "$(dirname "$0")/lib/jack.sh"

# No server: no JACK device, and the sound libraries keep quiet about it.
JACK_DEFAULT_SERVER=quarvelle-test-no-server "$QUARVELLE_BIN" </dev/null >"$work/list" 2>"$work/list.err" || true
grep -q "1002:" "$work/list" && fail "a JACK device is listed without a server: $(cat "$work/list")"
[ ! -s "$work/list.err" ] || fail "standard error without a server: $(cat "$work/list.err")"
echo "ok: no server, no JACK device"

for period in 64 256 1024; do
  jackStart qvlatency "$period"
  "$QUARVELLE_BIN" </dev/null >"$work/list" 2>"$work/list.err" || true
  grep -qF "  1002: 'JACK: $JACK_DEFAULT_SERVER'" "$work/list" || fail "no JACK device listed: $(cat "$work/list")"
  [ ! -s "$work/list.err" ] || fail "standard error while listing: $(cat "$work/list.err")"

  # At 256 frames ask for twice the period: it cannot add a buffer either.
  bufsize=
  [ "$period" = 256 ] && bufsize="-bufsize 4096"
  startSession "cd '$work' && '$QUARVELLE_BIN' -in 1002 $bufsize -root '$QV_SOURCE_DIR' 2>'$work/err'; echo \$? > '$work/status'; sleep 600"
  ms=$(((period * 1000 + 24000) / 48000))
  waitFor "portaudio JACK: $JACK_DEFAULT_SERVER : 48000Hz 2ch (f)32bps : $((period * 8))x1 (${ms}ms)" 20
  if [ -n "$bufsize" ]; then
    grep -qxF -- "-bufsize 4096: the JACK server's period of 256 frames (2048 bytes) is used instead" "$work/err" ||
      fail "no word on -bufsize: '$(cat "$work/err")'"
  else
    [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
  fi

  measureLoops
  t=$(stableDelay "$work/viaThru.log" 0) || fail "no steady round trip through jack_thru: $(tail -5 "$work/viaThru.log")"
  settlesAt "$work/viaQuarvelle.log" 0 "$t" ||
    fail "period $period: $t frames through jack_thru, through Quarvelle: $(delays "$work/viaQuarvelle.log" 0 | tail -n 5 | xargs)"
  echo "ok: period $period: $t frames round trip through Quarvelle and through jack_thru"

  tmux -L "$sock" send-keys -t qv q
  for ((i = 0; i < 100; i++)); do [ -s "$work/status" ] && break; sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "Quarvelle did not quit cleanly"
  rm -f "$work/status"
  jackStop
done
