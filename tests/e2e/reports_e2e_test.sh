#!/usr/bin/env bash
# Whole-program tests of the two report programs: ksheet and kcolumn on the
# headless console with key scripts and a virtual clock, over small
# catalogues made with keepsake-csv. Printed output goes to a file through
# ZRPRN/ZRLPT1; the screen report is checked on snapshots.
#
# Keys typed ahead would be taken as the abort key by the index build and
# the line writer, so a script waits (<wait 1s>) where a user would.
#
# usage: reports_e2e_test.sh KSHEET KCOLUMN KEEPSAKE_CSV SHARE_DIR
set -u
export LC_ALL=C
ksheet=$1 kcolumn=$2 csv=$3 share=$4
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir reports_e2e

# Runs program $1 in the case directory with the key script $2; the
# printers write to $dir/printer (PRN and LPT1 set other destinations,
# RUN_PATH the search path).
run() {
  console "$2" ZRPATH="$share" ESPATH="$espath" ZRPRN="${PRN-$dir/printer}" ZRLPT1="${LPT1-$dir/printer}" \
    ZRLPT2="$dir/printer" PATH="${RUN_PATH-$PATH}" "$1" "$dir/"
}
# Line $1 of the printer file (CR LF removed).
printed() { tr -d '\r' <"$dir/printer" | sed -n "${1}p"; }
printed_lines() { tr -d '\r' <"$dir/printer" | wc -l; }
# The runs' temporary indexes are made in the private work directory
# ($ESPATH), never in the current directory, and removed at the end.
espath="$work/work dir ü/"
mkdir -p "$espath"
no_temp_index() {
  [[ ! -e $dir/TEMP1.IDX ]] || fail "TEMP1.IDX in the current directory"
  [[ -z $(find "$espath" -name 'TEMP1*' ! -type l) ]] || fail "temporary index left behind: $(ls "$espath")"
}

catalogue_rows='COIN,Sovereign,ROYAL MINT,1872,,FINE,480,05011990,300,A gold coin of the old kind
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,
1STAMP,Penny Black,POST,1840,,,5,,1,'
# The double rule: on the screen and to a printer as UTF-8, to a printer
# that asks for code page 437 (ZRPRNCODE=437) as the byte 0xCD.
rule=$(printf '\xe2\x95\x90%.0s' $(seq 77))
printer_rule=$(printf '\xcd%.0s' $(seq 77))

# --- The record sheet on the screen: 24-line pages, a pause after each.
new_case sheet_screen
seed <<<"$catalogue_rows"
run "$ksheet" "<F10><wait 1s><snapshot header><Enter><wait 1s><snapshot p1><Enter><wait 1s><snapshot p2><Enter><wait 1s><snapshot end><Enter>"
expect_rc 0
expect_eq "title" "$(snap_trimmed header 1)" "                            THE KEEPSAKERY DATABASE"
expect_eq "date" "$(snap_trimmed header 2)" "                              Printed: 05/01/2024"
expect_eq "rule" "$(snap_trimmed header 3)" "$rule"
expect_eq "pause" "$(snap_trimmed header 25)" "                           Press Any Key to Continue"
expect_eq "first type" "$(snap_trimmed p1 2)" " Type of Item    ANTIQUE"
expect_eq "second type" "$(snap_trimmed p1 20)" " Type of Item    COIN"
expect_eq "value" "$(snap_trimmed p1 9)" " Current Value          100"
expect_eq "footer" "$(snap_trimmed p1 24)" "                                   Page    1"
expect_eq "memo" "$(snap_trimmed p2 8)" " Memo            A gold coin of the old kind"
expect_eq "date purchased" "$(snap_trimmed p2 5)" " Date Purchased  05/01/1990"
expect_eq "footer 2" "$(snap_trimmed p2 24)" "                                   Page    2"
expect_snap end "No More Data - Press any key to continue"
! { snap p1; snap p2; } | grep -q "Penny" || fail "the type beginning with a digit was printed"
no_temp_index

# --- The column report on the screen: headings, three lines an item.
new_case column_screen
seed <<<"$catalogue_rows"
run "$kcolumn" "<F10><wait 1s><snapshot header><Enter><wait 1s><snapshot p1><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "title" "$(snap_trimmed header 1)" "                        THE KEEPSAKERY DATABASE REPORT"
expect_eq "heading" "$(snap_trimmed p1 1)" "TYPE OF ITEM"
expect_eq "rule" "$(snap_trimmed p1 3)" "$rule"
expect_eq "item" "$(snap_trimmed p1 4)" "ANTIQUE"
expect_eq "values" "$(snap_trimmed p1 8)" "Sovereign                                 FINE              480        300"
expect_eq "footer" "$(snap_trimmed p1 24)" "                                   Page    1"
no_temp_index

# --- The column report to PRN with page length 24: exact lines.
new_case column_printer
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>PRN<Enter><F5>24<F10><wait 1s><snapshot ask><Enter><wait 1s><snapshot end><Enter>"
expect_rc 0
expect_snap ask "The printer is online and ready - Continue (Y/N)?"
expect_eq "lines" "$(printed_lines)" 48
expect_eq "title" "$(printed 1)" "                        THE KEEPSAKERY DATABASE REPORT"
expect_eq "date" "$(printed 2)" "                              Printed: 05/01/2024"
expect_eq "blank" "$(printed 3)" ""
expect_eq "heading 1" "$(printed 25)" "TYPE OF ITEM"
expect_eq "heading 2" "$(printed 26)" "DESCRIPTION                               CONDITION  CURR VALUE  ORIG COST"
expect_eq "heading 3" "$(printed 27)" "$rule"
expect_eq "item 1" "$(printed 28)" "ANTIQUE"
expect_eq "item 1 values" "$(printed 29)" "Oak chest                                 GOOD              100         50"
expect_eq "item 2" "$(printed 31)" "COIN"
expect_eq "item 2 values" "$(printed 32)" "Sovereign                                 FINE              480        300"
expect_eq "footer" "$(printed 48)" "                                   Page    1"
expect_eq "line ends" "$(head -n 1 "$dir/printer" | tail -c 2 | od -An -tx1 | tr -d ' ')" 540a  # "T" and a line feed
expect_snap end "Printing Report To Device: PRN"
no_temp_index

# --- The record sheet to LPT1 at 60 lines (typed over the default CON):
# a sheet block every 18 lines.
new_case sheet_printer
seed <<<"$catalogue_rows"
run "$ksheet" "LPT1<Enter><F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "lines" "$(printed_lines)" 120
expect_eq "first block" "$(printed 62)" " Type of Item    ANTIQUE"
expect_eq "rule" "$(printed 78)" "$(printf '.%.0s' $(seq 76))"
expect_eq "second block" "$(printed 80)" " Type of Item    COIN"
expect_eq "footer" "$(printed 120)" "                                   Page    1"

# --- A printer file that is a named pipe is written into and stays a pipe;
# a regular printer file kept at 0600 stays 0600; a link planted under the
# temporary index's name is never written through.
new_case destinations
seed <<<"$catalogue_rows"
mkfifo "$dir/pipe"
cat "$dir/pipe" >"$dir/from_pipe" &
reader=$!
LPT1="$dir/pipe" run "$ksheet" "LPT1<Enter><F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
wait $reader
[[ -p $dir/pipe ]] || fail "the pipe was replaced"
expect_eq "lines through the pipe" "$(tr -d '\r' <"$dir/from_pipe" | wc -l)" 120
echo old >"$dir/printer"
chmod 0600 "$dir/printer"
run "$ksheet" "LPT1<Enter><F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "mode" "$(stat -c %a "$dir/printer")" 600
expect_eq "lines" "$(printed_lines)" 120
# A link planted under the first name the run would use is left alone and
# never followed: the run takes the next name and prints all the same.
echo precious >"$dir/victim"
ln -s "$dir/victim" "$espath/TEMP1.IDX"
rm -f "$dir/printer"
run "$ksheet" "LPT1<Enter><F10><wait 1s><Enter><wait 1s><Enter><wait 5s>"
expect_rc 0
expect_eq "victim" "$(cat "$dir/victim")" precious
[[ -L $espath/TEMP1.IDX ]] || fail "the planted link was removed or replaced"
expect_eq "lines printed beside the planted link" "$(printed_lines)" 120
rm -f "$espath/TEMP1.IDX"
no_temp_index
# A report killed with kill -9 while it builds its index leaves the file
# behind; the next run removes it (nobody holds it any more), prints, and
# leaves the work directory clean.
mkfifo "$dir/meet"
console -b -n killed "LPT1<Enter><F10><sync meet><wait 1s><Enter><wait 1s><Enter>" \
  ZRPATH="$share" ESPATH="$espath" ZRLPT1="$dir/printer" "$ksheet" "$dir/"
killed_pid=$console_pid
read -r _ <"$dir/meet"
[[ -n $(find "$espath" -name 'TEMP1*.IDX' -type f) ]] || fail "no index while the report builds it"
kill -9 "$killed_pid"
wait "$killed_pid" 2>/dev/null
[[ -n $(find "$espath" -name 'TEMP1*.IDX' -type f) ]] || fail "the killed report left no index"
rm -f "$dir/printer"
run "$ksheet" "LPT1<Enter><F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "lines printed after the killed run" "$(printed_lines)" 120
no_temp_index

# --- A long memo: its first five stored lines of 30 characters (a word
# that fills a line to its end stays apart from the next line's first
# word), the rest left out.
new_case sheet_memo
seed <<'CSV'
CLOCK,Mantel clock,ANSONIA,1890,,GOOD,250,,120,"Eight day movement striking on a gong, black slate case with marble columns, the dial signed and the hands original; the pendulum is a later replacement and never shows"
CSV
run "$ksheet" "<F5>PRN<F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "memo 1" "$(printed 73)" " Memo            Eight day movement striking on"
expect_eq "memo 2" "$(printed 74)" "                 a gong, black slate case with"
expect_eq "memo 3" "$(printed 75)" "                 marble columns, the dial"
expect_eq "memo 4" "$(printed 76)" "                 signed and the hands original;"
expect_eq "memo 5" "$(printed 77)" "                 the pendulum is a later"
! grep -q "replacement" "$dir/printer" || fail "the sixth memo line was printed"

# --- An empty catalogue: only the report-header page.
new_case empty
seed </dev/null
run "$kcolumn" "<F5>PRN<Enter><F5>10<F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_eq "lines" "$(printed_lines)" 10
expect_eq "title" "$(printed 1)" "                        THE KEEPSAKERY DATABASE REPORT"

# --- Page lengths 5 and 101 are refused, 6 is taken.
new_case page_length
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>PRN<Enter><F5>5<Enter><wait 1s><snapshot five><Enter><F5>101<F10><wait 1s><snapshot hundred><Enter><F5>6<F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_snap five "Please enter a Page Length of between 6 and 100 Lines."
expect_snap hundred "Please enter a Page Length of between 6 and 100 Lines."
expect_eq "footer on line 6" "$(printed 12)" "                                   Page    1"

# --- A device outside the list opens the Choose box.
new_case choose_device
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>LPT3<Enter><wait 1s><snapshot choose><Down*2><Enter><wait 1s><snapshot chosen><F10><wait 1s><Enter><wait 1s><snapshot end><Enter>"
expect_rc 0
expect_snap choose "Choose"
expect_snap choose "LPT2"
expect_snap chosen "Output Device   LPT1"
expect_snap end "Printing Report To Device: LPT1"
expect_eq "footer" "$(printed 120)" "                                   Page    1"

# --- Esc in the options window: nothing printed, no temporary index.
new_case options_esc
seed <<<"$catalogue_rows"
run "$ksheet" "<Esc>"
expect_rc 0
[[ ! -e $dir/printer ]] || fail "something was printed"
no_temp_index

# --- N to the printer question: nothing printed.
new_case printer_no
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>PRN<F10><wait 1s>N<Enter>"
expect_rc 0
[[ ! -e $dir/printer ]] || fail "something was printed"
no_temp_index

# --- A printer without a destination (PRN through lp, and no lp):
# Retry/Ignore/Abort; R asks again, A prints nothing.
new_case printer_offline
seed <<<"$catalogue_rows"
PRN="" LPT1="" RUN_PATH=/nonexistent run "$kcolumn" \
  "<F5>PRN<F10><wait 1s><snapshot offline>R<Enter><wait 1s><snapshot again>A<Enter>"
expect_rc 0
expect_snap offline "Printer is Offline, Out Of Paper, or Disconnected - Retry/Ignore/Abort"
expect_snap again "Printer is Offline, Out Of Paper, or Disconnected - Retry/Ignore/Abort"
[[ ! -e $dir/printer ]] || fail "something was printed"
no_temp_index

# --- A printer that prints to a file is ready, whatever the first printer
# port is: no offline question for LPT2 while LPT1 has no destination.
new_case lpt2_file
seed <<<"$catalogue_rows"
LPT1="" RUN_PATH=/nonexistent run "$kcolumn" "<F5>LPT2<F10><wait 1s><snapshot ready><Enter><wait 1s><Enter>"
expect_rc 0
expect_snap ready "The printer is online and ready - Continue (Y/N)?"
expect_eq "footer" "$(printed 120)" "                                   Page    1"
no_temp_index

# --- Printing to a file (a long path with spaces and UTF-8 in its name):
# no offline question although no printer command exists; the file is
# valid UTF-8 with line feeds only, é and the double rule as UTF-8. With
# ZRPRNCODE=437 the same report comes as the system's own bytes with CR LF.
for code in utf8 437; do
  new_case "print_file_$code"
  seed <<<'COIN,Napoléon franc,MONNAIE DE PARIS,1811,20 francs or,FINE,300,,200,Un napoléon'
  out_dir="$dir/Imprimés du catalogue/a rather long directory name for the printed reports"
  mkdir -p "$out_dir"
  if [[ $code == 437 ]]; then export ZRPRNCODE=437; else unset ZRPRNCODE; fi
  PRN="$out_dir/sheet é.txt" LPT1="" RUN_PATH=/nonexistent run "$ksheet" \
    "<F5>PRN<F10><wait 1s><snapshot ask><Enter><wait 1s><Enter>"
  expect_rc 0
  expect_snap ask "The printer is online and ready - Continue (Y/N)?"
  ! snap ask | grep -qF "Offline" || fail "the offline question was asked for a file"
  file="$out_dir/sheet é.txt"
  [[ -s $file ]] || fail "nothing printed to the file"
  if [[ $code == utf8 ]]; then
    iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "the printed file is not valid UTF-8"
    grep -qF "Napoléon franc" "$file" || fail "é not printed as UTF-8"
    grep -qF "$rule" "$file" || fail "the double rule not printed as UTF-8"
    ! grep -q $'\r' "$file" || fail "carriage returns in the printed file"
  else
    grep -qF "$(printf 'Napol\x82on franc')" "$file" || fail "é not printed as byte 0x82"
    grep -qF "$printer_rule" "$file" || fail "the double rule not printed as bytes 0xCD"
    [[ $(grep -c $'\r$' "$file") -eq $(wc -l <"$file") ]] || fail "not every line ends in CR LF"
  fi
  no_temp_index
done
unset ZRPRNCODE

# --- F1 shows the help of the field; Up goes back to the device.
new_case help
seed <<<"$catalogue_rows"
run "$kcolumn" "<F1><wait 1s><snapshot device><Esc><Down><F1><wait 1s><snapshot length><Esc><Up><F5>PRN<F10><wait 1s><Enter><wait 1s><Enter>"
expect_rc 0
expect_snap device "PRN   prints on the standard printer"
expect_snap length "The number of lines on a printed page, from 6 to"
expect_eq "printed to PRN" "$(printed 60)" ""
expect_eq "footer" "$(printed 120)" "                                   Page    1"

# --- A key while the temporary index is built abandons the report.
new_case build_abort
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>PRN<F10>x"
expect_rc 0
[[ ! -e $dir/printer ]] || fail "something was printed"
no_temp_index

# --- A device that cannot be opened: the error box, then the closing steps.
new_case device_fails
seed <<<"$catalogue_rows"
console "<F5>PRN<F10><wait 1s><snapshot offline>I<Enter><snapshot box><wait 5s>" \
  ZRPATH="$share" ESPATH="$espath" ZRLPT1="$dir/lpt1" ZRPRN="$dir/missing/prn" "$kcolumn" "$dir/"
expect_rc 1
grep -qx "kcolumn: cannot open the output device PRN" "$dir/err" || fail "no reason: $(cat "$dir/err")"
expect_snap offline "Printer is Offline, Out Of Paper, or Disconnected - Retry/Ignore/Abort"
expect_snap box "Cannot Access Report Output Device, Process Terminated"
no_temp_index

# --- No options window (BASIC.DSW not found along the search path): the
# message, then the closing steps, the reason and exit code 1. The program
# is copied where no support directory lies beside it.
new_case no_options_window
seed <<<"$catalogue_rows"
mkdir -p "$dir/bin" "$dir/empty"
cp "$ksheet" "$dir/bin/ksheet"
console "<snapshot message><Enter>" ZRPATH="$dir/empty" ESPATH="$espath" PATH=/nonexistent "$dir/bin/ksheet" \
  "$dir/"
expect_rc 1
grep -q "^ksheet: BASIC.DSW was not found along the support path" "$dir/err" ||
  fail "no reason: $(cat "$dir/err")"
expect_snap message "Cannot open Filter Window BASIC.DSW"
no_temp_index

# --- Abort part-way: Esc while printing, then Esc to the question.
new_case abort
seed <<<"$catalogue_rows"
run "$kcolumn" "<F5>PRN<F10><wait 1s><Enter><Esc><Esc>"
expect_rc 0
expect_eq "first line" "$(printed 1)" "                        THE KEEPSAKERY DATABASE REPORT"
expect_eq "abort line" "$(printed 2)" "Report Aborted by System Operator"
expect_eq "lines" "$(printed_lines)" 2
no_temp_index

# --- No catalogue in the data directory: the error box, nothing created.
new_case no_catalogue
run "$ksheet" "<snapshot box><wait 5s>"
expect_rc 1
grep -qx "ksheet: cannot open the catalogue files in $dir/" "$dir/err" || fail "no reason: $(cat "$dir/err")"
expect_snap box "* ERROR - Cannot Open or Create All Files Needed By The System *"
[[ ! -e $dir/KEEPSK1.DAT ]] || fail "a catalogue was created"

# --- An invalid data path: the invalid-path box.
new_case bad_path
console "<snapshot box><wait 5s>" ZRPATH="$share" "$kcolumn" "$dir/missing/"
expect_rc 1
grep -qx "kcolumn: cannot use the data directory $dir/missing/: No such file or directory" "$dir/err" ||
  fail "no reason: $(cat "$dir/err")"
expect_snap box "*** You have supplied an invalid path - Program Aborted ***"

e2e_finish "all report cases passed"
