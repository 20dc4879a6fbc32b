#!/usr/bin/env bash
# Where a render writes: a FIFO or a character device is written through and
# stays what it was, a symbolic link stays a link and its target gets the
# audio, what cannot hold a WAV is refused, a write-protected file is
# refused as cp refuses it, and a signal that ends a render leaves no hidden
# temporary file behind.
set -euo pipefail
bin=${QUARVELLE_BIN:?}
work=$(mktemp -d)
reader=
cleanup() {
  [ -z "$reader" ] || kill "$reader" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
pcm() { sox "$1" -t raw - | md5sum; }
kind() { stat -c %F "$1"; }
no_leftovers() {
  local left
  left=$(find "${1:-.}" -name '.*.wav.??????' | head -n 1)
  [ -z "$left" ] || fail "$2: temporary file left behind: $left"
}

sox -q -n -r 8000 -c 2 -b 16 in.wav synth 0.7 sine 440 sine 550
sox -q -n -r 8000 -c 1 -b 16 old.wav synth 0.2 sine 300

# --- Targets that are not regular files ------------------------------------
# name | how the target is made | the kind it must still be afterwards |
# what the render does (through: exit 0 and the data went in; refused: exit
# 1, one line naming the target).
mkdir -p real
targets=(
  "fifo.wav|mkfifo fifo.wav|fifo|through"
  "null.wav|mknod null.wav c 1 3|character special file|through"
  "/dev/null||character special file|through"
  "block.wav|mknod block.wav b 7 200|block special file|refused"
  "sock.wav|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"sock.wav\")'|socket|refused"
  "dir.wav|mkdir dir.wav|directory|refused"
)
for c in "${targets[@]}"; do
  IFS='|' read -r target make want outcome <<<"$c"
  if [ -n "$make" ] && ! eval "$make" 2>/dev/null; then
    echo "skipped $target: cannot make it here"
    continue
  fi
  if [ "$want" = fifo ]; then
    # The reader gets the whole WAV, as it would from any program writing
    # to a pipe.
    timeout 20 cat "$target" >from_fifo.wav &
    reader=$!
    want="fifo"
  fi
  set +e
  timeout 20 "$bin" -render in.wav "$target" 2>err.txt
  status=$?
  set -e
  if [ "$want" = fifo ]; then
    # A render that replaced the FIFO never opens it: end the reader.
    [ -p "$target" ] || { kill "$reader" 2>/dev/null || true; }
    wait "$reader" || true
    reader=
    [ -p "$target" ] || fail "$target: no longer a FIFO but a $(kind "$target")"
  else
    [ "$(kind "$target")" = "$want" ] || fail "$target: became a $(kind "$target"), was a $want"
  fi
  if [ "$outcome" = through ]; then
    [ $status -eq 0 ] || fail "$target: exit status $status: $(cat err.txt)"
    [ ! -s err.txt ] || fail "$target: said $(cat err.txt)"
  else
    [ $status -eq 1 ] || fail "$target: exit status $status"
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -qF "$target" err.txt || fail "$target: message: $(cat err.txt)"
  fi
  no_leftovers . "$target"
  no_leftovers /dev "$target"
done
if [ -f from_fifo.wav ]; then
  [ "$(pcm from_fifo.wav)" = "$(pcm in.wav)" ] || fail "the FIFO's reader did not get the audio"
  [ "$(soxi -s from_fifo.wav)" = "$(soxi -s in.wav)" ] || fail "the FIFO's reader got a wrong length"
fi

# --- Symbolic links ----------------------------------------------------------
# The link stays a link and the file it names gets the audio, with the mode
# it had; a relative link resolves from the link's directory, a chain of
# links to the end. A link to nothing is refused as cp refuses it.
mkdir -p links
cp old.wav real/target.wav
chmod 640 real/target.wav
ln -s ../real/target.wav links/rel.wav
ln -s "$work/links/rel.wav" chain.wav
for link in links/rel.wav chain.wav; do
  "$bin" -render in.wav "$link" || fail "$link: exit status $?"
  [ -L "$link" ] || fail "$link: no longer a symbolic link"
  [ "$(pcm real/target.wav)" = "$(pcm in.wav)" ] || fail "$link: the target did not get the audio"
  [ "$(stat -c %a real/target.wav)" = 640 ] || fail "$link: target mode now $(stat -c %a real/target.wav)"
  cp old.wav real/target.wav
done
no_leftovers . "links"
ln -s real/absent.wav dangling.wav
set +e
"$bin" -render in.wav dangling.wav 2>err.txt
status=$?
set -e
[ $status -eq 1 ] && grep -qF dangling.wav err.txt || fail "dangling link: status $status, $(cat err.txt)"
[ -L dangling.wav ] && [ ! -e real/absent.wav ] || fail "dangling link replaced or followed"

# --- Write-protected targets -------------------------------------------------
# As cp: an ordinary user is refused and the file is left as it was; root,
# whom permission bits do not stop, overwrites it and the mode stays.
cp old.wav ro_root.wav
chmod 444 ro_root.wav
if [ "$(id -u)" = 0 ]; then
  "$bin" -render in.wav ro_root.wav || fail "root: 0444 target: exit status $?"
  [ "$(pcm ro_root.wav)" = "$(pcm in.wav)" ] || fail "root: 0444 target not written"
  [ "$(stat -c %a ro_root.wav)" = 444 ] || fail "root: 0444 target now $(stat -c %a ro_root.wav)"

  # The same as an ordinary user, in a directory that user may write.
  mkdir user
  chmod 755 "$work"
  cp in.wav old.wav user/
  cp old.wav user/ro.wav
  chown -R nobody:nogroup user
  chmod 444 user/ro.wav
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
  if as_user true 2>/dev/null; then
    set +e
    (cd user && as_user "$bin" -render in.wav ro.wav) 2>err.txt
    status=$?
    set -e
    [ $status -eq 1 ] || fail "user: 0444 target: exit status $status"
    grep -qxF "quarvelle: cannot create regular file 'ro.wav': Permission denied" err.txt ||
      fail "user: 0444 target: message $(cat err.txt)"
    [ "$(pcm user/ro.wav)" = "$(pcm old.wav)" ] || fail "user: 0444 target was overwritten"
    [ "$(stat -c %a user/ro.wav)" = 444 ] || fail "user: 0444 target now $(stat -c %a user/ro.wav)"
    no_leftovers user "user: 0444 target"
    # A file the user may write is replaced as ever.
    (cd user && as_user "$bin" -render in.wav new.wav) || fail "user: plain render failed"
  else
    echo "skipped the ordinary user: setpriv cannot switch here"
  fi
fi

# --- Signals during a render -------------------------------------------------
# An effect slow enough that the render is still running when the signal
# comes; whichever signal ends it, the hidden temporary file goes with it.
mkdir -p root/effects
printf 'desc:slow copy\n@sample\nx = 0;\nloop(100000, x += 1);\n' >root/effects/slow
sox -q -n -r 8000 -c 1 -b 16 long.wav synth 60 sine 300
for sig in INT TERM HUP QUIT PIPE; do
  rm -f long_out.wav
  "$bin" -root root -render long.wav long_out.wav -fx slow -bufsize 512 2>err.txt &
  pid=$!
  for _ in $(seq 200); do
    [ -n "$(find . -maxdepth 1 -name '.long_out.wav.??????')" ] && break
    sleep 0.05
  done
  [ -n "$(find . -maxdepth 1 -name '.long_out.wav.??????')" ] || fail "SIG$sig: the render never started its output"
  kill -s "$sig" "$pid"
  set +e
  timeout 10 tail --pid="$pid" -f /dev/null
  wait "$pid"
  status=$?
  set -e
  [ $status -ne 0 ] || fail "SIG$sig: the render said it succeeded"
  [ ! -e long_out.wav ] || fail "SIG$sig: an unfinished output was left"
  no_leftovers . "SIG$sig"
done

echo "render targets passed"
