# Shared plumbing of the terminal tests: Quarvelle runs in tmux (100x30
# unless a size is given) on a fresh tmux server per run, so a server still
# shutting down never meets the next one on its socket. Source it; it sets
# $work and cleans up on exit.
: "${QUARVELLE_BIN:?}" "${QV_SOURCE_DIR:?}"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

sock=
sockets=()
work=$(mktemp -d)
cleanup() {
  local s
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tmux -L "$sock" capture-pane -p -t qv 2>/dev/null || true
  exit 1
}

# startSession COMMAND [COLSxLINES | COLS LINES]: ends the previous
# session's server and runs COMMAND in a new one of that size (100x30 by
# default). A loaded machine now and then loses a fresh tmux server while it
# starts ("server exited unexpectedly"): try again on a new socket.
startSession() {
  [ -z "$sock" ] || tmux -L "$sock" kill-server 2>/dev/null || true
  local size=${2:-100x30} try
  [ -z "${3:-}" ] || size="$2x$3"
  for try in 1 2 3; do
    sock="qvterm$$-${#sockets[@]}"
    sockets+=("$sock")
    tmux -L "$sock" -f /dev/null new-session -d -s qv -x "${size%x*}" -y "${size#*x}" "$1" && return 0
    sleep 0.5
  done
  fail "tmux did not start"
}

# resizeSession COLS ROWS: the terminal changes size under the program.
resizeSession() {
  tmux -L "$sock" resize-window -t qv -x "$1" -y "$2"
}

# sendKeys KEY...: keys as tmux names them (Down, Enter, Escape, C-o, F1).
sendKeys() {
  tmux -L "$sock" send-keys -t qv "$@"
}

# screenText: the screen as text, trailing blanks removed; screenRow N:
# row N (from 0) of it.
screenText() {
  tmux -L "$sock" capture-pane -p -t qv
}
screenRow() {
  screenText | sed -n "$(($1 + 1))p"
}

# waitRow N TEXT [SECONDS]: polls until row N reads exactly TEXT.
waitRow() {
  local row=$1 text=$2 limit=${3:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    [ "$(screenRow "$row")" = "$text" ] && return 0
    sleep 0.1
  done
  fail "row $row is '$(screenRow "$row")', not '$text' after ${limit}s"
}

# waitGone TEXT [SECONDS]: polls until TEXT has left the screen.
waitGone() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    screenText | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  fail "'$text' still on screen after ${limit}s"
}

# programPid: the process id of the program running in the session.
programPid() {
  local pane
  pane=$(tmux -L "$sock" list-panes -t qv -F '#{pane_pid}')
  pgrep -P "$pane" -x quarvelle || pgrep -P "$pane" | head -n 1
}

# waitFor TEXT [SECONDS]: polls the screen until TEXT shows.
waitFor() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    tmux -L "$sock" capture-pane -p -t qv | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "'$text' did not appear within ${limit}s"
}
