#!/usr/bin/env bash
# Quarvelle in a real terminal (tmux, 100x30): start on the null device, see
# the title line, quit by SIGINT and by Q, the -noquit lock, and the device
# prompt when no device is given.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"

# start NAME ARGS...: runs quarvelle in a fresh session; its exit status
# lands in $work/NAME.status, and the pane stays for inspection.
start() {
  local name=$1; shift
  rm -f "$work/$name.status"
  startSession "cd '$work' && '$QUARVELLE_BIN' $* ; echo \$? > '$work/$name.status'; sleep 600"
}

# waitExit NAME STATUS: the program ended with STATUS.
waitExit() {
  local name=$1 want=$2 i
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/$name.status" ] && break
    sleep 0.1
  done
  [ -s "$work/$name.status" ] || fail "$name did not exit"
  [ "$(cat "$work/$name.status")" = "$want" ] || fail "$name exit status $(cat "$work/$name.status"), wanted $want"
}

title='Quarvelle v0.991 : portaudio null : 48000Hz 2ch (f)32bps : 2048x1 (5ms)'

# SIGINT ends the program through the normal shutdown.
start sigint -in 1000 -root "'$QV_SOURCE_DIR'"
waitFor "$title"
waitFor "0 effects active, preset bank J"
waitFor "No effects active -- hit A to add an effect"
kill -INT "$(programPid)"
waitFor "shutting down"
waitExit sigint 0
echo "ok: SIGINT"

# Q quits; the buffer size asked for is what the title reports.
start quitkey -in 1000 -bufsize 1024 -s 44100 -root "'$QV_SOURCE_DIR'"
waitFor 'portaudio null : 44100Hz 2ch (f)32bps : 1024x1 (3ms)'
tmux -L "$sock" send-keys -t qv q
waitFor "shutting down"
waitExit quitkey 0
echo "ok: Q"

# With -noquit the key is refused; SIGINT still ends it.
start noquit -in 1000 -noquit -root "'$QV_SOURCE_DIR'"
waitFor "$title"
tmux -L "$sock" send-keys -t qv Q
sleep 0.5
[ ! -e "$work/noquit.status" ] || fail "Q quit despite -noquit"
tmux -L "$sock" capture-pane -p -t qv | grep -qF "$title" || fail "the screen changed after a refused Q"
kill -INT "$(programPid)"
waitExit noquit 0
echo "ok: -noquit"

# No device string: the list and the prompt, then the typed answer.
start prompt -root "'$QV_SOURCE_DIR'"
waitFor "Enter driver index string now:"
waitFor "  1001: 'file'"
tmux -L "$sock" send-keys -t qv 1001 Enter
waitFor 'Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps'
tmux -L "$sock" send-keys -t qv q
waitFor "shutting down"
waitExit prompt 0
echo "ok: prompt"

# An empty answer gives up with status 1.
start giveup -root "'$QV_SOURCE_DIR'"
waitFor "Enter driver index string now:"
tmux -L "$sock" send-keys -t qv Enter
waitExit giveup 1
echo "ok: empty answer"

# The last preset's bank comes back at start-up; files of the wrong size or
# with values out of range are ignored.
for bytes in '\x01\x03:B' '\x19\x00:Z' '\x01\x03\x00:J' '\x1a\x01:J' '\x02\x64:J' '\x02:J'; do
  root="$work/root"
  rm -rf "$root" && mkdir -p "$root"
  printf "${bytes%:*}" > "$root/last_preset"
  start lastpreset -in 1000 -root "'$root'"
  waitFor "preset bank ${bytes#*:}"
  tmux -L "$sock" send-keys -t qv q
  waitExit lastpreset 0
done
echo "ok: last preset bank"
