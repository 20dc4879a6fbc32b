#!/usr/bin/env bash
# Recording in a real terminal (tmux) on the virtual file device: a 480 Hz
# sine through the gain effect at -6 dB is recorded and read back with sox
# (format, length, frequency and level); W stops a take, "+" appends to it;
# takes left open when the program ends by Q, SIGINT, SIGTERM or SIGHUP are
# closed with their final header, and the terminal gets its settings back.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

root="$work/root"
mkdir -p "$root/effects" "$root/presets/J"
cp "$QV_SOURCE_DIR/effects/utility/gain" "$root/effects/gain"
# Slot 1 of bank J: the gain at -6 dB.
printf '#Minus six\n0:1:0:gain\n-6 - - - - - - - \n' > "$root/presets/J/01"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/sine.wav" synth 1 sine 480 vol 0.5

# start NAME COLS ROWS: quarvelle on the file device in a fresh session; its
# exit status lands in $work/NAME.status.
start() {
  local name=$1
  rm -f "$work/$name.status"
  startSession "cd '$root' && '$QUARVELLE_BIN' -in 1001 -infile '$work/sine.wav' -root '$root'; echo \$? > '$work/$name.status'; stty -a > '$work/$name.stty'; sleep 600" "$2x$3"
  waitFor "preset bank J"
}

keys() { tmux -L "$sock" send-keys -t qv "$@"; }

programPid() {
  local pane
  pane=$(tmux -L "$sock" list-panes -t qv -F '#{pane_pid}')
  pgrep -P "$pane" -x quarvelle
}

waitExit() {
  local name=$1 i
  for ((i = 0; i < 200; i++)); do
    [ -s "$work/$name.status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ] || fail "$name did not end normally"
}

size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# waitGrowth FILE BYTES: polls until FILE holds at least BYTES.
waitGrowth() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(size "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 stayed at $(size "$1") bytes"
}

# record NAME: W, the name, Enter, then at least a second of audio.
record() {
  keys w
  waitFor "Enter filename to save to (begin with + for append):"
  keys "$1" Enter
  waitFor "Saving to file... Hit W again to stop"
  waitGrowth "$root/${1#+}.wav" $(( $(size "$root/${1#+}.wav") + 48000 * 4 ))
}

# wellFormed FILE: sox reads it, as 48 kHz 16-bit stereo, and its header
# accounts for every byte of the file.
wellFormed() {
  local file=$1 samples
  [ "$(soxi -r "$file")" = 48000 ] || fail "$file: rate $(soxi -r "$file")"
  [ "$(soxi -c "$file")" = 2 ] || fail "$file: channels"
  [ "$(soxi -b "$file")" = 16 ] || fail "$file: bits"
  [ "$(soxi -e "$file")" = "Signed Integer PCM" ] || fail "$file: encoding"
  samples=$(soxi -s "$file")
  [ $((samples * 4 + 44)) = "$(size "$file")" ] || fail "$file: $samples samples in $(size "$file") bytes"
  sox "$file" -n stat 2>/dev/null || fail "sox cannot read $file"
}

# A take of the sine through the gain at -6 dB, stopped with W.
start take 80 24
keys l
waitFor "Load preset J1"
keys Enter
waitFor "Loaded preset J1"
record take1
keys w
waitFor "Ended file write ("
ended=$(tmux -L "$sock" capture-pane -p -t qv | sed -n 's/.*Ended file write (\([0-9]*\) bytes)!.*/\1/p')
[ "$ended" = "$(size "$root/take1.wav")" ] || fail "message says $ended bytes, file has $(size "$root/take1.wav")"
wellFormed "$root/take1.wav"
stats=$(sox "$root/take1.wav" -n remix 1 stat 2>&1)
freq=$(echo "$stats" | awk '/Rough/ {print $3}')
peak=$(echo "$stats" | awk '/Maximum amplitude/ {print $3}')
[ "$freq" -ge 470 ] && [ "$freq" -le 490 ] || fail "frequency $freq"
awk -v p="$peak" 'BEGIN { exit !(p > 0.245 && p < 0.256) }' || fail "level $peak, wanted 0.25 (-6 dB of 0.5)"
echo "ok: a take stopped with W ($ended bytes, ${freq} Hz, peak $peak)"

# "+" appends: the old audio stays, the header covers old and new.
cp "$root/take1.wav" "$work/first.wav"
record +take1
keys w
waitFor "Ended file write ("
wellFormed "$root/take1.wav"
before=$(size "$work/first.wav")
[ "$(size "$root/take1.wav")" -gt "$before" ] || fail "nothing was appended"
cmp -s <(tail -c +45 "$work/first.wav") <(tail -c +45 "$root/take1.wav" | head -c $((before - 44))) ||
  fail "the appended take changed the old audio"
echo "ok: + appends"

# Q while recording: the take is closed with its header on the way out.
keys q
waitExit take
start byq 120 40
record byq
tmux -L "$sock" capture-pane -p -t qv | grep -qF "Saving to file... Hit W again to stop" || fail "no message at 120x40"
keys q
waitExit byq
waitFor "shutting down"
waitFor "Ended file write ("
wellFormed "$root/byq.wav"
echo "ok: Q closes the take ($(size "$root/byq.wav") bytes)"

# A closing terminal sends SIGHUP: handled as SIGTERM is.
for sig in INT TERM HUP; do
  start "sig$sig" 80 24
  record "by$sig"
  kill -"$sig" "$(programPid)"
  waitExit "sig$sig"
  wellFormed "$root/by$sig.wav"
  for i in {1..50}; do [ -s "$work/sig$sig.stty" ] && break; sleep 0.1; done
  grep -qE '(^| )icanon( |$)' "$work/sig$sig.stty" && grep -qE '(^| )echo( |$)' "$work/sig$sig.stty" ||
    fail "SIG$sig left the terminal raw: $(cat "$work/sig$sig.stty")"
  echo "ok: SIG$sig closes the take ($(size "$root/by$sig.wav") bytes) and restores the terminal"
done
# Even a program killed outright leaves a take that reads up to about its
# last second: the header on the disk follows the take while it runs.
start sigkill 80 24
record bykill
sleep 1.5
kill -KILL "$(programPid)"
samples=$(soxi -s "$root/bykill.wav")
[ "$samples" -ge 48000 ] || fail "a killed take reads as $samples samples"
echo "ok: SIGKILL leaves a readable take ($samples samples of $(( ($(size "$root/bykill.wav") - 44) / 4 )))"
soxi "$root/byq.wav"
