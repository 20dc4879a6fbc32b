# Shared plumbing of the JACK tests: a dummy-driver server of the test's
# own, JACK's example clients around it, Quarvelle in tmux (terminal.sh),
# and a stop of all of them in the order that lets the server unregister.
# Source it after setting -euo pipefail.
source "$(dirname "${BASH_SOURCE[0]}")/terminal.sh"
for tool in jackd jack_wait jack_lsp jack_connect jack_iodelay jack_thru jack_bufsize stdbuf flock; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian package jackd2)"; exit 1; }
done

# No JACK tool may start a server behind the test's back.
export JACK_NO_START_SERVER=1
jackdPid=
jackLockFd=
jackTurnFd=
jackClients=()

# jackTakeTurn: one JACK test at a time across the whole test run (the C++
# tests take the same lock): two dummy-driver servers on a busy two-core
# machine starve each other's cycles. The wait is bounded, so a leaked lock
# costs a pause, not a hung run. Held until the script ends.
jackTakeTurn() {
  [ -n "$jackTurnFd" ] && return 0
  exec {jackTurnFd}>/tmp/quarvelle-jack-tests.lock
  flock -w 180 "$jackTurnFd" || echo "note: ran without the JACK tests' turn"
}

# jackStart BASE PERIOD: a server at 48 kHz with PERIOD frames, named BASE0
# to BASE3, the first whose lock nobody holds. Names are reused run after
# run on purpose: JACK keeps servers in a machine-wide table of eight, and
# one that dies without unregistering keeps its entry until a server of the
# same name starts again.
jackStart() {
  local base=$1 period=$2 slot
  jackStop
  jackTakeTurn
  for slot in 0 1 2 3; do
    exec {jackLockFd}>"/tmp/quarvelle-jack-$base$slot.lock"
    if ! flock -n "$jackLockFd"; then
      exec {jackLockFd}>&-
      jackLockFd=
      continue
    fi
    export JACK_DEFAULT_SERVER=$base$slot
    # SIGPIPE ignored: jackd can write to the socket of a client that has
    # gone while it shuts down, and die of it before unregistering.
    (trap '' PIPE && exec jackd --no-realtime -d dummy -r 48000 -p "$period") >"$work/jackd.log" 2>&1 {jackLockFd}>&- {jackTurnFd}>&- &
    jackdPid=$!
    # A jackd that found the name taken after all exits at once.
    if jack_wait -w -t 15 >/dev/null 2>&1 && kill -0 "$jackdPid" 2>/dev/null; then return 0; fi
    jackStop
  done
  echo "FAIL: no JACK server started"
  cat "$work/jackd.log" 2>/dev/null || true
  exit 1
}

# jackClient NAME COMMAND...: a client in the background, its output
# line-buffered into $work/NAME.log.
jackClient() {
  local name=$1; shift
  stdbuf -oL "$@" >"$work/$name.log" 2>&1 {jackLockFd}>&- {jackTurnFd}>&- &
  jackClients+=($!)
}

# measureLoops: two jack_iodelay clients, one looped through channel 0 of
# Quarvelle (its log viaQuarvelle.log), one through jack_thru (viaThru.log),
# so the two round trips are measured side by side.
measureLoops() {
  jackClient thru jack_thru
  jackClient viaQuarvelle jack_iodelay
  waitPort jack_delay:in
  jackClient viaThru jack_iodelay
  waitPort jack_delay-01:in
  waitPort quarvelle:out_0
  waitPort jack_thru:output_1
  jack_connect jack_delay:out quarvelle:in_0
  jack_connect quarvelle:out_0 jack_delay:in
  jack_connect jack_delay-01:out jack_thru:input_1
  jack_connect jack_thru:output_1 jack_delay-01:in
}

# waitPort PORT [SECONDS]
waitPort() {
  local port=$1 limit=${2:-15} i
  for ((i = 0; i < limit * 10; i++)); do
    jack_lsp 2>/dev/null | grep -qxF -- "$port" && return 0
    sleep 0.1
  done
  fail "JACK port $port did not appear within ${limit}s"
}

# readings LOG: how many round trips jack_iodelay has printed so far.
readings() { grep -ac 'total roundtrip' "$1" || true; }

# delays LOG FROM: jack_iodelay's round trips in whole frames, after its
# first FROM readings.
delays() { grep -a 'total roundtrip' "$1" | tail -n +$(($2 + 1)) | awk '{printf "%.0f\n", $1}'; }

# stableDelay LOG FROM [SECONDS] [NOT]: the round trip that jack_iodelay
# settles on after its first FROM readings: three readings in a row that
# agree (and differ from NOT: after a change of period it goes on printing
# its old estimate for a while).
stableDelay() {
  local log=$1 from=$2 limit=${3:-30} not=${4:-} i r
  for ((i = 0; i < limit * 10; i++)); do
    r=$(delays "$log" "$from" | tail -n 3 | uniq -c | awk '$1 == 3 {print $2}')
    [ -n "$r" ] && [ "$r" != "$not" ] && { echo "$r"; return 0; }
    sleep 0.1
  done
  return 1
}

# settlesAt LOG FROM FRAMES [SECONDS]: three readings in a row of FRAMES
# after the first FROM ones.
settlesAt() {
  local log=$1 from=$2 want=$3 limit=${4:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    [ "$(delays "$log" "$from" | tail -n 3 | uniq -c | awk '$1 == 3 {print $2}')" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# jackStopServer: SIGTERM and a wait, so that the server unregisters; its
# clients should be gone, or it waits for them.
jackStopServer() {
  local i
  [ -n "$jackdPid" ] || return 0
  kill -TERM "$jackdPid" 2>/dev/null || true
  for ((i = 0; i < 150; i++)); do
    kill -0 "$jackdPid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$jackdPid" 2>/dev/null || true
  wait "$jackdPid" 2>/dev/null || true
  jackdPid=
  # Semaphores of clients the server lost.
  rm -f /dev/shm/jack_sem.*_"${JACK_DEFAULT_SERVER}"_* 2>/dev/null || true
}

# jackStopClients: the helper clients, abruptly (jack_iodelay knows no
# other way); the server notices and drops them.
jackStopClients() {
  local p
  for p in "${jackClients[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${jackClients[@]}"; do wait "$p" 2>/dev/null || true; done
  jackClients=()
}

# waitClientsDropped [KEEP]: up to 5 s for the server to let go of every
# client but its own ports and those matching the pattern KEEP.
waitClientsDropped() {
  local keep=${1:-^system:} i
  for ((i = 0; i < 50; i++)); do
    [ -z "$(jack_lsp 2>/dev/null | grep -v '^system:' | grep -v -- "$keep")" ] && return 0
    sleep 0.1
  done
}

# jackStop: the helper clients, then the server once it has let go of them,
# then the name's lock.
jackStop() {
  jackStopClients
  if [ -n "$jackdPid" ]; then
    waitClientsDropped
    jackStopServer
  fi
  if [ -n "$jackLockFd" ]; then
    exec {jackLockFd}>&-
    jackLockFd=
  fi
}

jackCleanup() {
  local s
  # Quarvelle first: its client goes with its tmux server.
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  jackStop
  cleanup
}
trap jackCleanup EXIT
