#!/usr/bin/env bash
# The Debian package: cpack builds it from the install target, apt installs
# it with the libraries it declares, an unprivileged user renders through a
# shipped effect with the launcher on PATH, and a purge removes every file
# it brought. The machine is left as it was found: packages apt pulled in
# for it are purged too, and a package named quarvelle that was already
# installed makes the test skip rather than touch it.
set -euo pipefail
: "${QV_BINARY_DIR:?}"
skip() { echo "SKIP: $*"; exit 0; }
fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in cpack apt-get dpkg-query runuser sox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -f "$QV_BINARY_DIR/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $QV_BINARY_DIR"

# One package install at a time on this machine, whichever build tree runs it.
exec 9>/run/lock/quarvelle-install-deb.lock
flock -w 600 9 || fail "another package test holds the lock"
is_installed() { dpkg-query -W -f='${Status}' quarvelle 2>/dev/null | grep -q ' installed$'; }
is_installed && skip "a quarvelle package is already installed on this machine"

work=$(mktemp -d)
chmod 755 "$work"  # apt reads the .deb as its own unprivileged user
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
installed_packages >"$work/before"
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }
# Whatever happens, put the package list back as it was.
restore() {
  if dpkg-query -W quarvelle >/dev/null 2>&1; then apt_get purge quarvelle >/dev/null 2>&1 || true; fi
  purge_pulled_in >/dev/null 2>&1 || true
  rm -rf "$work"
}
purge_pulled_in() {
  installed_packages >"$work/now"
  local added
  added=$(comm -13 "$work/before" "$work/now")
  [ -z "$added" ] || apt_get purge $added
}
trap restore EXIT

(cd "$work" && cpack -G DEB --config "$QV_BINARY_DIR/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -20 "$work/cpack.log")"
debs=("$work"/pkg/quarvelle_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one quarvelle_*.deb, got: ${debs[*]}"
deb=${debs[0]}

# The libraries the program links must be declared, or apt would install a
# program that cannot start.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libportaudio2 libasound2 'libjack-jackd2-0|libjack0' libvorbisfile3 'libncursesw?6' libtinfo6 libstdc\\+\\+6 libc6; do
  grep -Eq "(^|[ ,|])($lib)( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

apt_get install "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install failed: $(tail -20 "$work/apt.log")"
dpkg-query -L quarvelle >"$work/files"
grep -qx /usr/bin/quarvelle "$work/files" || fail "no /usr/bin/quarvelle in the package"
grep -qx /usr/lib/quarvelle/effects/utility/gain "$work/files" || fail "shipped effects are not in the package"
[ "$(command -v quarvelle)" = /usr/bin/quarvelle ] || fail "quarvelle is not on PATH after install"

# A user who owns nothing but the render's directory.
run_dir="$work/render"
mkdir "$run_dir"
chown nobody "$run_dir"
sox -n -r 48000 -c 2 -b 16 "$run_dir/in.wav" synth 0.5 sine 480 gain -6
(cd "$run_dir" && runuser -u nobody -- env HOME="$run_dir" \
  quarvelle -render in.wav out.wav -fx gain -slider 1.1=-6.0206 2>"$work/err") ||
  fail "render as nobody failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
[ "$(stat -c %U "$run_dir/out.wav")" = nobody ] || fail "out.wav was not written by the user"
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
in_peak=$(peak "$run_dir/in.wav") out_peak=$(peak "$run_dir/out.wav")
# -6.0206 dB halves the level (to within 16-bit rounding).
awk -v i="$in_peak" -v o="$out_peak" 'BEGIN { d = o - i / 2; exit !(d < 1e-4 && d > -1e-4) }' ||
  fail "peak $out_peak is not half of $in_peak"
# The render changed nothing in the installed tree.
dpkg --verify quarvelle || fail "installed files changed"
find /usr/lib/quarvelle | sort >"$work/tree"
grep -Fxvf "$work/files" "$work/tree" >"$work/extra" && fail "files not from the package: $(cat "$work/extra")"

apt_get purge quarvelle >"$work/purge.log" 2>&1 || fail "apt-get purge failed: $(tail -20 "$work/purge.log")"
left=()
while read -r path; do
  # Directories the package shares with the system (/usr/bin) stay.
  if [ -d "$path" ] && [ "${path#/usr/lib/quarvelle}" = "$path" ]; then continue; fi
  if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
[ ! -e /usr/lib/quarvelle ] || fail "/usr/lib/quarvelle is left behind"
! dpkg-query -W quarvelle >/dev/null 2>&1 || fail "dpkg still knows quarvelle"
purge_pulled_in >"$work/purge.log" 2>&1 || fail "purging what the package pulled in failed: $(tail -20 "$work/purge.log")"
installed_packages | cmp -s - "$work/before" || fail "the installed packages differ from before the test"
echo "ok"
