#!/usr/bin/env bash
# Files that could hang the program or fail without a word, in a real
# terminal (tmux) on the virtual file device: a FIFO as the data file a
# slider picks (opened by the effect's @slider), as midi_map and as
# -infile; a take on a disk filled to the brim; Ctrl+C at the device prompt.
set -euo pipefail
source "$(dirname "$0")/lib/terminal.sh"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

root="$work/root"
mkdir -p "$root/effects" "$root/presets/J" "$root/data/pipes"
# An effect that opens its slider's file whenever its sliders change.
cat > "$root/effects/opener" <<'FX'
desc:Opens the file of its slider
slider1:/pipes:pipe.txt:File
@slider
h = file_open(slider1);
h >= 0 ? file_close(h);
FX
mkfifo "$root/data/pipes/pipe.txt"
# Slot 1 of bank J: the effect on its default file, the FIFO.
printf '#Pipe\n0:1:0:opener\n- - - - - - - - \n' > "$root/presets/J/01"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/sine.wav" synth 1 sine 480 vol 0.5

# start NAME COLS ROWS [OPTION...]: quarvelle on the file device in a fresh
# session; its exit status lands in $work/NAME.status.
start() {
  local name=$1 cols=$2 rows=$3
  shift 3
  rm -f "$work/$name.status"
  startSession "cd '$root' && '$QUARVELLE_BIN' -in 1001 -infile '$work/sine.wav' -root '$root' $*; echo \$? > '$work/$name.status'; sleep 600" "${cols}x$rows"
  waitFor "preset bank J"
}

# waitExit NAME SECONDS STATUS: the program ended within SECONDS with STATUS.
waitExit() {
  local name=$1 limit=$2 want=$3 i
  for ((i = 0; i < limit * 10; i++)); do
    [ -s "$work/$name.status" ] && break
    sleep 0.1
  done
  [ -s "$work/$name.status" ] || fail "$name still runs after ${limit}s"
  [ "$(cat "$work/$name.status")" = "$want" ] || fail "$name ended with status $(cat "$work/$name.status"), not $want"
}

# Loads the preset, then picks the FIFO in the slider's file browser: the
# @slider that follows opens it (on the audio thread when it is pending).
loadPipePreset() {
  sendKeys l
  waitFor "Load preset J1"
  sendKeys Enter
  waitFor "Loaded preset J1"
  sendKeys Enter
  waitFor "Browsing: /pipes/"
  sendKeys Enter
  waitGone "Browsing: /pipes/"
  waitFor "pipe.txt: not a regular file"
}

# The FIFO picked on the slider is refused at once: the screen answers, Q
# quits, and SIGTERM ends the program.
start pipeq 80 24
loadPipePreset
sendKeys w
waitFor "Enter filename to save to (begin with + for append):" 5
sendKeys Escape
waitFor "Writing canceled with ESC" 5
sendKeys q
waitExit pipeq 5 0
echo "ok: a FIFO as a slider's data file, Q quits"
start pipeterm 80 24
loadPipePreset
sleep 0.5
kill -TERM "$(programPid)"
waitExit pipeterm 2 0
[ -p "$root/data/pipes/pipe.txt" ] || fail "the FIFO was replaced"
echo "ok: a FIFO as a slider's data file, SIGTERM ends the program"

# A FIFO as the MIDI map: start-up goes on without it and says why.
mkfifo "$root/midi_map"
start midimap 100 30 -midi 1
sendKeys q
waitExit midimap 5 0
rm "$root/midi_map"
echo "ok: a FIFO as midi_map"

# A FIFO as -infile: refused with its name and the reason.
mkfifo "$work/in.wav"
set +e
out=$(timeout -k 2 10 "$QUARVELLE_BIN" -in 1001 -infile "$work/in.wav" -root "$root" </dev/null 2>&1)
status=$?
set -e
# timeout's status: 124 after SIGTERM, 137 when that was ignored too.
[ "$status" != 124 ] && [ "$status" != 137 ] || fail "-infile on a FIFO hangs"
grep -qF "File device: cannot open $work/in.wav: not a regular file" <<<"$out" || fail "-infile on a FIFO: $out"
echo "ok: a FIFO as -infile (status $status)"

# Ctrl+C at the device prompt ends the program at once, status 130, and
# nothing is written.
rm -f "$work/prompt.status"
touch "$work/before"
startSession "cd '$root' && '$QUARVELLE_BIN' -root '$root'; echo \$? > '$work/prompt.status'; sleep 600"
waitFor "Enter driver index string now:"
sendKeys C-c
waitExit prompt 3 130
[ -z "$(find "$root" -newer "$work/before" -type f)" ] || fail "written after Ctrl+C: $(find "$root" -newer "$work/before" -type f)"
echo "ok: Ctrl+C at the device prompt"

# A take on a small disk filled to the brim: it stops at once with a valid
# header and says why; a new take on the full disk leaves no file behind.
full="$root/full"
mkdir -p "$full"
if ! mount -t tmpfs -o size=1m tmpfs "$full" 2>/dev/null; then
  echo "skip: cannot mount a tmpfs here (a take on a full disk is not tried)"
  exit 0
fi
trap 'umount "$full" 2>/dev/null || true; cleanup' EXIT
start full 200 30
sendKeys w
waitFor "Enter filename to save to (begin with + for append):"
sendKeys "full/big" Enter
waitFor "Writing $full/big.wav failed: No space left on device" 30
ended=$(screenText | sed -n 's/.*Ended file write (\([0-9]*\) bytes)!.*/\1/p')
size=$(stat -c %s "$full/big.wav")
[ "$ended" = "$size" ] || fail "message says $ended bytes, file has $size"
samples=$(soxi -s "$full/big.wav") || fail "soxi cannot read the take"
[ $((samples * 4 + 44)) = "$size" ] || fail "header: $samples samples in $size bytes"
screenText | grep -qF "too slow" && fail "a full disk is blamed on a slow one"
sendKeys w
waitFor "Enter filename to save to (begin with + for append):"
sendKeys "full/more" Enter
waitFor "Error opening output file $full/more.wav: No space left on device"
[ ! -e "$full/more.wav" ] || fail "a take that never started left $(stat -c %s "$full/more.wav") bytes"
sendKeys q
waitExit full 5 0
echo "ok: a full disk ends the take ($size bytes, $samples samples) and a new take leaves nothing"
