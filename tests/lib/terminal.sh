# Shared plumbing of the terminal tests: Quarvelle runs in tmux at 100x30 on
# a fresh tmux server per run, so a server still shutting down never meets
# the next one on its socket. Source it; it sets $work and cleans up on exit.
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

# startSession COMMAND [COLS ROWS]: ends the previous session's server and
# runs COMMAND in a new one, 100x30 unless a size is given. A loaded machine
# now and then loses a fresh tmux server while it starts ("server exited
# unexpectedly"): try again on a new socket.
startSession() {
  [ -z "$sock" ] || tmux -L "$sock" kill-server 2>/dev/null || true
  local try
  for try in 1 2 3; do
    sock="qvterm$$-${#sockets[@]}"
    sockets+=("$sock")
    tmux -L "$sock" -f /dev/null new-session -d -s qv -x "${2:-100}" -y "${3:-30}" "$1" && return 0
    sleep 0.5
  done
  fail "tmux did not start"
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
