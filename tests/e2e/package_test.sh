#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package.sh, checked
# by lintian (no errors), installed with dpkg into a scratch root, and then
# the sample catalogue made and opened by the installed programs, on the
# headless console, with the installed support files only; the manual
# pages and bash completions are where man and bash find them. What the
# programs stored is read back with the installed keepsake-csv and zrdump.
# Removing the package leaves the user's catalogue and settings alone.
#
# usage: package_test.sh [BUILD_DIR]     (default: build-package)
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-package}
source "$top/tests/e2e/helpers.sh"
e2e_workdir "keepsake package"

deb=$(bash "$top/scripts/package.sh" "$build" 2>"$work/package.err" | tail -n 1)
if [[ ! -f $deb ]]; then
  cat "$work/package.err"
  echo "FAIL: no package was built"
  exit 1
fi
echo "package: $(basename "$deb")"

# lintian: no errors. Its warnings are printed for the log.
lintian --pedantic "$deb" >"$work/lintian" 2>&1
grep -E '^[EW]: ' "$work/lintian"
errors=$(grep -c '^E: ' "$work/lintian")
[[ $errors -eq 0 ]] || fail "lintian reports $errors error(s)"

# The library dependencies were computed.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libtinfo6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] ||
    fail "Depends lacks $lib: $depends"
done

# Install into a scratch root with its own (empty) package database. The
# libraries the package depends on are the host's, so dependencies are not
# checked there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
force=(--force-depends)
[[ $(id -u) -eq 0 ]] || force+=(--force-not-root)
dpkg --root="$root" --log=/dev/null "${force[@]}" -i "$deb" >"$work/dpkg" 2>&1 ||
  { cat "$work/dpkg"; fail "dpkg -i failed"; }
usr=$root/usr
[[ -x $usr/bin/keepsake && -f $usr/share/keepsake/KEEPSAKE.ZRW ]] ||
  fail "the programs or support files are not under /usr"
[[ -f $usr/share/man/man1/keepsake.1.gz && -f $usr/share/man/man5/keepsake.5.gz ]] ||
  fail "the manual pages are not installed"
MANPATH=$usr/share/man man -w keepsake >/dev/null 2>&1 || fail "man does not find keepsake(1)"
# Each program's bash completion, where bash-completion loads it on first
# use, for a program the package installs.
completions=$usr/share/bash-completion/completions
for source in "$top"/completions/*; do
  name=$(basename "$source")
  [[ $name == CMakeLists.txt || $name == *_test.sh ]] && continue
  [[ -x $usr/bin/$name ]] || fail "a completion for $name, which the package does not install"
  cmp -s "$source" "$completions/$name" || { fail "the completion of $name is not installed"; continue; }
  [[ -r /usr/share/bash-completion/bash_completion ]] || continue
  bash -c 'source /usr/share/bash-completion/bash_completion 2>/dev/null; source "$1"; complete -p "$2"' \
    _ "$completions/$name" "$name" >/dev/null 2>&1 || fail "the installed completion of $name does not load"
done
for name in keepsake-html keepsake-photos; do
  [[ -f $completions/$name ]] || fail "no completion of $name installed"
done
"$usr/bin/keepsake" --version | grep -q '^keepsake [0-9]' || fail "keepsake --version"

# A clean environment: nothing leads the programs to the build tree.
home=$work/home
mkdir -p "$home"
installed() {
  env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TERM=dumb "$@"
}
data="$work/Sammlung für Ölbilder und Münzen/catalogue"
installed "$usr/bin/keepsake-sample" "$data" >"$work/sample.out" 2>&1 ||
  fail "keepsake-sample: $(cat "$work/sample.out")"
made=$(sed -n 's/^keepsake-sample: \([0-9]*\) items in .*/\1/p' "$work/sample.out")
[[ -n $made && $made -gt 0 ]] || fail "keepsake-sample made no items: $(cat "$work/sample.out")"

# The installed keepsake on the headless console: every item listed from
# the first, the first one opened, then Alt-X.
keys='BLi<Enter><Enter><snapshot list><Enter><snapshot chosen><Esc><Alt-X>y<Enter>'
run_keepsake() {
  printf '%s' "$keys" >"$work/keys"
  rm -f "$work/snap"
  (cd "$home" && installed ZR_CONSOLE=headless ZR_KEYS="$work/keys" ZR_SNAPSHOT="$work/snap" \
    ZR_CLOCK=virtual ZR_DATE=2024-05-01T09:00:00 "$usr/bin/keepsake" "$data/" \
    >"$work/keepsake.out" 2>"$work/keepsake.err")
}
run_keepsake || fail "keepsake: exit code $?: $(cat "$work/keepsake.err")"
grep -qF 'List of Records' "$work/snap" 2>/dev/null || fail "keepsake did not list the items"
grep -qF 'ANTIQUE' "$work/snap" 2>/dev/null || fail "the sample items are not in the list"
cp "$work/snap" "$work/snap.installed" 2>/dev/null

# The support files it used are the installed ones: without them the same
# run does not get there.
mv "$usr/share/keepsake" "$usr/share/keepsake.away"
run_keepsake
grep -qF 'List of Records' "$work/snap" 2>/dev/null &&
  fail "keepsake ran without the installed support files"
mv "$usr/share/keepsake.away" "$usr/share/keepsake"

# Read back what is stored, with the installed tools.
installed "$usr/bin/keepsake-csv" export "$data" "$work/export.csv" 2>"$work/export.err" ||
  fail "keepsake-csv export: $(cat "$work/export.err")"
exported=$(sed -n 's/^items exported: \([0-9]*\).*/\1/p' "$work/export.err")
[[ $exported == "$made" ]] || fail "exported $exported items, the sample made $made"
installed "$usr/bin/zrdump" --check "$data/KEEPSK1.DAT" "$data/KEEPSK1.K1" 173 \
  "$data/KEEPSK1.K2" 132 >"$work/check" 2>&1 || fail "zrdump --check: $(cat "$work/check")"

# Removing the package takes its files and leaves the user's alone.
dpkg --root="$root" --log=/dev/null "${force[@]}" -r keepsake >"$work/dpkg" 2>&1 ||
  { cat "$work/dpkg"; fail "dpkg -r failed"; }
left=$(cd "$root" && find usr -type f 2>/dev/null)
[[ -z $left ]] || fail "files left after removal: $left"
[[ -f $data/KEEPSK1.DAT ]] || fail "removing the package removed the catalogue"

e2e_finish "package test: all checks passed"
