#!/usr/bin/env bash
# A program that cannot do what it was asked says why on the standard error
# (after the terminal is given back) and ends with a non-zero exit code: a
# script that runs it never takes a failure for success. One table of
# cases: the program, the situation, the exit code and the line expected on
# the standard error; the screen programs run on the headless console. The
# catalogue a refused program met is compared byte for byte afterwards.
#
# Situations: no support files anywhere (the program copied where nothing
# lies beside it, ZRPATH empty, PATH without them), a data directory that
# does not exist, a data path that is a file, a catalogue held by another
# program (and one left by a program killed with kill -9), an output past
# the file-size limit, the standard output on a full device, no terminal to
# be had.
#
# usage: failures_e2e_test.sh BINDIR SHARE_DIR
set -u
export LC_ALL=C
bin=$(realpath "$1") share=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "failures ü – Sammlung"

# A catalogue in a long path with blanks and UTF-8, seeded with the sample.
data="$work/Sammlung ü – Münzen und Uhren/$(printf 'Regal %s/' 1 2 3 4 5 6)Katalog 2024"
held="$work/gehalten – Katalog"
killed="$work/abgebrochen – Katalog"
missing="$work/fehlt ü/"
file="$work/Inventar – Liste.txt"
lone="$work/lone bin"
espath="$work/qx work"
# The runs' files (keys, out, err) are kept here.
dir="$work/runs"
mkdir -p "$dir" "$data" "$held" "$killed" "$lone" "$work/empty"
echo "not a catalogue" >"$file"
for catalogue in "$data" "$held" "$killed"; do
  "$bin/keepsake-csv" import "$catalogue" "$share/catalogue.csv" >"$work/seed.out" 2>&1 ||
    fail "seeding $catalogue: $(cat "$work/seed.out")"
done
for p in keepsake ksheet kcolumn qx keepsake-sample; do cp "$bin/$p" "$lone/$p"; done

block=""
holder_pid=""
e2e_on_exit '[[ -n $holder_pid ]] && kill -9 "$holder_pid"'
e2e_on_exit '[[ -n $block ]] && ESPATH="$espath" "$bin/qx-launch" free "$block"'

# Keys for a screen program that is refused: every box closes by itself or
# with Enter; a program that wrongly went on finds the script used up and
# ends with code 3, which fails its case.
refused_keys='<wait 6s><Enter><wait 6s><Enter>'

# Runs one case: NAME EXPECTED_CODE EXPECTED_LINE [VAR=VALUE...] COMMAND...
# The command runs in an empty directory on the headless console, with the
# keys refused_keys (or KEYS); its standard error must hold EXPECTED_LINE as
# a whole line (a line beginning with "~ " is a grep pattern instead: what
# follows the mark).
expect() {
  case_name=$1
  local code=$2 line=$3 match=-qxF
  shift 3
  if [[ $line == "~ "* ]]; then
    line=${line#"~ "}
    match=-qx
  fi
  console -C "$work/empty" "${KEYS:-$refused_keys}" ESPATH="$espath" "$@"
  expect_rc "$code"
  grep $match -- "$line" "$dir/err" || fail "no line '$line' on the standard error: $(head -c 600 "$dir/err")"
}
bytes() { cat "$1"/KEEPSK1.DAT "$1"/KEEPSK1.K1 "$1"/KEEPSK1.K2 | md5sum; }
alone=(ZRPATH= PATH=/nonexistent)
support="the support path (ZRPATH, PATH, the program's directory and its ../share/keepsake)"

# --- No support files anywhere.
expect keepsake/no-support 1 \
  "keepsake: CUSMENU.DMU was not found in the current directory, its parent or along $support" \
  "${alone[@]}" "$lone/keepsake" "$data/"
expect ksheet/no-support 1 "ksheet: BASIC.DSW was not found along $support" \
  "${alone[@]}" "$lone/ksheet" "$data/"
expect kcolumn/no-support 1 "kcolumn: BASIC.DSW was not found along $support" \
  "${alone[@]}" "$lone/kcolumn" "$data/"
# The menu file alone: the screen file is what is missing then.
mkdir -p "$work/menu only"
cp "$share/CUSMENU.DMU" "$work/menu only/"
expect keepsake/no-screen-file 1 "keepsake: KEEPSAKE.ZRW was not found along $support" \
  env ZRPATH="$work/menu only" PATH=/nonexistent "$lone/keepsake" "$data/"
expect keepsake-sample/no-support 1 \
  "keepsake-sample: $lone/../share/keepsake/catalogue.csv: sample source not found" \
  "${alone[@]}" "$lone/keepsake-sample" "$work/sample"
block=$(ESPATH="$espath" "$bin/qx-launch" new) || fail "no block: $block"
expect qx/no-support 1 \
  "qx: no menu file was found: no .MEN file in $data and no KEEPSAKE.MEN along $support" \
  "${alone[@]}" "$lone/qx" "$data" "$block"
expect qx/no-block 1 "qx: started without the launcher's logon block (a ZRGV argument): run startqx" \
  "$bin/qx" "$data"

# --- A data directory that does not exist, and a data path that is a file.
for p in keepsake salvo ksheet kcolumn; do
  expect "$p/missing-dir" 1 \
    "$p: cannot use the data directory $missing: No such file or directory" "$bin/$p" "$missing"
  expect "$p/file-as-dir" 1 "$p: cannot use the data directory $file/: Not a directory" \
    "$bin/$p" "$file/"
done
for p in keepsake salvo ksheet kcolumn; do
  expect "$p/file-named" 1 "~ $p: cannot take KEEPSK1.LCK in $file: .*" "$bin/$p" "$file"
done
# The recovery program in a directory without a catalogue, told to go on.
KEYS='<F10><wait 6s><Enter>' expect salvo/no-catalogue 1 \
  "salvo: cannot open the selected data files in $work/empty/" "$bin/salvo" "$work/empty/"
[[ ! -e $missing ]] || fail "the missing data directory was made"
[[ $(cat "$file") == "not a catalogue" ]] || fail "the file named as data path was changed"
for p in keepsake-stats keepsake-find keepsake-html; do
  args=("$missing")
  [[ $p == keepsake-find ]] && args+=(clock)
  [[ $p == keepsake-html ]] && args+=("$work/site")
  expect "$p/missing-dir" 1 "$p: $missing: no catalogue here (KEEPSK1.DAT not found)" \
    "$bin/$p" "${args[@]}"
done

# --- A catalogue another program holds: the data-entry program waits at a
# meeting point with it open.
mkfifo "$held/meet"
console -b -n holder -C "$held" "<sync meet>$quit" "$bin/keepsake" "$held/"
holder_pid=$console_pid
read -r _ <"$held/meet"
before=$(bytes "$held")
for p in keepsake salvo ksheet kcolumn; do
  expect "$p/held" 1 "$p: the catalogue in $held/ is in use by keepsake (pid $holder_pid)" \
    "$bin/$p" "$held/"
done
expect keepsake-csv/held 1 \
  "$held: The catalogue is in use by keepsake (pid $holder_pid). Try again when it has ended." \
  "$bin/keepsake-csv" export "$held"
case_name=held
[[ $(bytes "$held") == "$before" ]] || fail "the held catalogue changed"
echo go >"$held/meet"
wait "$holder_pid"
rc=$?
holder_pid=""
[[ $rc -eq 0 ]] || fail "the holder ended with $rc: $(cat "$dir/err.holder")"

# --- A catalogue whose program was killed with kill -9 while it had it
# open: the reports, a station and every program that only reads refuse it
# until the recovery program ran.
mkfifo "$killed/meet"
console -b -n killed -C "$killed" "<sync meet>$quit" "$bin/keepsake" "$killed/"
holder_pid=$console_pid
read -r _ <"$killed/meet"
kill -9 "$holder_pid"
wait "$holder_pid" 2>/dev/null
holder_pid=""
text="the catalogue in $killed/ was not closed properly: run the recovery program (salvo) first"
expect ksheet/killed 1 "ksheet: $text" "$bin/ksheet" "$killed/"
expect keepsake-station/killed 1 "keepsake: $text" "$bin/keepsake" "$killed/" -SHARED
expect kcolumn/killed 1 "kcolumn: $text" "$bin/kcolumn" "$killed/"
# Every program that only reads refuses it too: its index files may miss
# items, so nothing read from it may pass for whole. Nothing is written.
before=$(bytes "$killed")
refused="$killed: The catalogue was not closed properly: run the recovery program first."
site="$work/Website – abgebrochen"
csv_out="$work/Ausfuhr – abgebrochen.csv"
nothing_out() { [[ ! -s $dir/out ]] || fail "written to the standard output: $(head -c 300 "$dir/out")"; }
expect keepsake-html/killed 1 "keepsake-html: $refused" "$bin/keepsake-html" "$killed" "$site"
[[ ! -e $site ]] || fail "a site was written: $(ls -A "$site")"
expect keepsake-csv-file/killed 1 "$refused" "$bin/keepsake-csv" export "$killed" "$csv_out"
[[ ! -e $csv_out ]] || fail "an export was written: $(head -c 300 "$csv_out")"
expect keepsake-csv/killed 1 "$refused" "$bin/keepsake-csv" export "$killed"
nothing_out
expect keepsake-photos-list/killed 1 "keepsake-photos: $refused" \
  "$bin/keepsake-photos" list "$killed" --find "oak chest"
nothing_out
expect keepsake-stats/killed 1 "keepsake-stats: $refused" "$bin/keepsake-stats" "$killed"
nothing_out
expect keepsake-find/killed 1 "keepsake-find: $refused" "$bin/keepsake-find" "$killed" clock
nothing_out
case_name=killed
[[ $(bytes "$killed") == "$before" ]] || fail "the killed catalogue changed"

# --- An output past the file-size limit (ulimit -f; 2 KiB here, less than
# each output): the write fails, the program says so naming the output and
# ends with 1; the old output stays byte for byte, nothing half-written is
# left beside it.
outs="$work/Ausgaben – alt"
mkdir -p "$outs"
"$bin/keepsake-html" "$data" "$outs/Website" >"$dir/site.out" 2>&1 || fail "site: $(cat "$dir/site.out")"
"$bin/keepsake-csv" export "$data" "$outs/Katalog.csv" 2>"$dir/csv.out" || fail "csv: $(cat "$dir/csv.out")"
"$bin/zrc" --decompile "$share/KEEPSAKE.MAN" >"$work/manual source.txt" || fail "decompile"
"$bin/zrc" "$work/manual source.txt" -o "$outs/KEEPSAKE.MAN" || fail "compile"
# Every name under the outputs' folder (work files and staging folders
# included) with its kind and mode, and every file's bytes.
tree_sum() { (cd "$outs" && find . -printf '%y %m %p\n' | LC_ALL=C sort &&
  find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }
old_outs=$(tree_sum)
limited=(bash -c 'ulimit -f 2; exec "$0" "$@"')
expect keepsake-html/file-size 1 "keepsake-html: the web catalogue could not be written; $outs/Website is as it was" \
  "${limited[@]}" "$bin/keepsake-html" "$data" "$outs/Website"
grep -qF "File too large" "$dir/err" || fail "no reason: $(cat "$dir/err")"
expect keepsake-csv/file-size 1 "$outs/Katalog.csv: cannot write: File too large" \
  "${limited[@]}" "$bin/keepsake-csv" export "$data" "$outs/Katalog.csv"
expect zrc/file-size 1 "$outs/KEEPSAKE.MAN: cannot write $outs/KEEPSAKE.MAN: File too large" \
  "${limited[@]}" "$bin/zrc" "$work/manual source.txt" -o "$outs/KEEPSAKE.MAN"
case_name=file-size
[[ $(tree_sum) == "$old_outs" ]] || fail "the old outputs changed: $(diff <(echo "$old_outs") <(tree_sum))"

# --- The standard output on a full device. (Where the first failed write
# came long before the end, the system's reason is gone by then.)
full="cannot write the standard output: No space left on device"
expect zrdump/full 1 "~ zrdump: cannot write the standard output: .*" \
  sh -c '"$0" "$1" >/dev/full' "$bin/zrdump" "$data/KEEPSK1.DAT"
expect zrdump-check/full 1 "zrdump: $full" \
  sh -c '"$0" --check "$1" >/dev/full' "$bin/zrdump" "$data/KEEPSK1.DAT"
expect zrc/full 1 "zrc: $full" sh -c '"$0" --decompile "$1" >/dev/full' "$bin/zrc" "$share/KEEPSAKE.ZRW"
expect zrgv/full 1 "~ zrgv: cannot write the standard output: .*" \
  sh -c '"$0" new >/dev/full' "$bin/zrgv"
expect qx-launch/full 1 "~ qx-launch: cannot write the standard output: .*" \
  sh -c '"$0" new >/dev/full' "$bin/qx-launch"
expect keepsake-stats/full 1 "keepsake-stats: cannot write the standard output" \
  sh -c '"$0" "$1" >/dev/full' "$bin/keepsake-stats" "$data"
expect keepsake-find/full 1 "keepsake-find: cannot write the standard output" \
  sh -c '"$0" "$1" clock >/dev/full' "$bin/keepsake-find" "$data"
expect keepsake-csv/full 1 "cannot write the CSV output" \
  sh -c '"$0" export "$1" >/dev/full' "$bin/keepsake-csv" "$data"
expect keepsake-photos/full 1 "keepsake-photos: $full" \
  sh -c '"$0" list "$1" --find "oak chest" >/dev/full' "$bin/keepsake-photos" "$data"
for p in keepsake salvo ksheet kcolumn qx qx-passwd zrkeys keepsake-html keepsake-sample; do
  expect "$p/version-full" 1 "$p: $full" sh -c '"$0" --version >/dev/full' "$bin/$p"
done
case_name=startqx/version-full
(sh -c '"$0" --version >/dev/full' "$bin/startqx" 2>/dev/null) && fail "startqx --version gave 0"
# Every program ignores the file-size signal: --version added to a file
# that already passes the limit (1 KiB; the standard error stays below it)
# is a write that fails, told and ended with 1, never an end by SIGXFSZ.
head -c 2048 /dev/zero >"$dir/version"
for p in keepsake salvo ksheet kcolumn qx qx-launch qx-passwd zrgv zrkeys zrdump zrc keepsake-csv \
  keepsake-sample keepsake-stats keepsake-find keepsake-html keepsake-photos; do
  expect "$p/version-file-size" 1 "~ $p: cannot write the standard output.*" \
    bash -c 'ulimit -f 1; exec "$0" --version >>"$1"' "$bin/$p" "$dir/version"
done

# --- No terminal to be had (no controlling terminal in a new session).
if command -v setsid >/dev/null; then
  case_name=keepsake/no-terminal
  rc=0
  (cd "$work/empty" && ZR_CONSOLE=terminal setsid -w "$bin/keepsake" "$data/" \
    >"$dir/out" 2>"$dir/err" </dev/null) || rc=$?
  expect_rc 1
  grep -q "^keepsake: cannot open the terminal /dev/tty: " "$dir/err" || fail "no reason: $(cat "$dir/err")"
fi
[[ ! -e $data/KEEPSK1.LCK ]] || fail "a lock file was left in the catalogue"

case_name=""
e2e_finish "all failure cases passed"
