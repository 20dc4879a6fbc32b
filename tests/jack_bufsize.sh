#!/usr/bin/env bash
# A JACK server that changes its period under a running Quarvelle
# (jack_bufsize 256 -> 512 -> 128): audio keeps flowing through Quarvelle
# with no added latency (jack_iodelay through Quarvelle measures what a
# second one through jack_thru does), and the title line follows each
# period. Then the server shuts down: Quarvelle says so on its message line,
# keeps its screen, quits on Q and repeats the message on the console.
set -euo pipefail
source "$(dirname "$0")/lib/jack.sh"

jackStart qvbufsize 256
startSession "cd '$work' && '$QUARVELLE_BIN' -in 1002 -root '$QV_SOURCE_DIR'; echo \$? > '$work/status'; sleep 600"
title="Quarvelle v0.991 : portaudio JACK: $JACK_DEFAULT_SERVER : 48000Hz 2ch (f)32bps"
waitFor "$title : 2048x1 (5ms)" 20

measureLoops

# roundTrips [OLD]: the steady round trip through jack_thru after the
# readings seen so far (other than OLD), which Quarvelle's loop must settle
# at too; sets $t.
qFrom=0 tFrom=0
roundTrips() {
  t=$(stableDelay "$work/viaThru.log" "$tFrom" 30 "${1:-}") ||
    fail "no new steady round trip through jack_thru: $(delays "$work/viaThru.log" "$tFrom" | tail -n 5 | xargs)"
  settlesAt "$work/viaQuarvelle.log" "$qFrom" "$t" ||
    fail "$t frames through jack_thru, through Quarvelle: $(delays "$work/viaQuarvelle.log" "$qFrom" | tail -n 5 | xargs)"
}
roundTrips
echo "ok: 256 frames a period, $t round trip"

for change in "512 4096x1 (11ms)" "128 1024x1 (3ms)"; do
  read -r frames shown <<<"$change"
  qFrom=$(readings "$work/viaQuarvelle.log") tFrom=$(readings "$work/viaThru.log")
  jack_bufsize "$frames" >/dev/null
  waitFor "$title : $shown" 10
  roundTrips "$t"
  echo "ok: $frames frames a period, $t round trip, title '$shown'"
done

# The server goes away under Quarvelle.
jackStopClients
waitClientsDropped '^quarvelle'
jackStopServer
waitFor "Audio stopped: " 15
waitFor "$title : 1024x1 (3ms)" 1
tmux -L "$sock" send-keys -t qv q
for ((i = 0; i < 100; i++)); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "Quarvelle did not quit after the server went away"
waitFor "shutting down" 1
tmux -L "$sock" capture-pane -p -t qv | grep -q "^Audio stopped: " || fail "the console does not say why the audio stopped"
echo "ok: the server shut down, Quarvelle said so and quit"
