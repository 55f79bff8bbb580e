#!/usr/bin/env bash
# Whole-program tests of the menu program qx and its launcher startqx: the
# real binaries on the headless console with a virtual clock, driven by key
# scripts, the shared block made and read through qx-launch.
#
# usage: qx_e2e_test.sh BIN_DIR ZRC
set -u
bin=$(cd "$1" && pwd) zrc=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
qx=$bin/qx helper=$bin/qx-launch startqx=$bin/startqx
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir qx_e2e
# The shared blocks the cases made are freed at the end.
blocks=()
free_blocks() { for b in "${blocks[@]}"; do "$helper" free "$b" >/dev/null 2>&1; done; }
e2e_on_exit free_blocks

# A case: its folder holds the menu program's settings, the data directory
# (data), the work directory (work) and a shared block of its own.
case_data=data
menu_case() {
  new_case "$1"
  mkdir -p "$dir/settings" "$dir/work"
  block=$(ESPATH="$dir/work" "$helper" new) || fail "qx-launch new"
  blocks+=("$block")
  make_menu
}

# The test menu file: a pull-down with a program item (a script of the
# case that records its arguments), a submenu, a batch item and Quit.
make_menu() {
  cat >"$dir/prog" <<PROG
#!/bin/sh
printf '%s\n' "\$@" >"$dir/prog.args"
printf '%s\n' "\$@" >>"$dir/prog.all"
pwd >"$dir/prog.cwd"
[ -f "$dir/work/SAVCHAIN." ] && cp "$dir/work/SAVCHAIN." "$dir/chain.seen"
[ -n "\${NEXT_KEYS:-}" ] && cp "\$NEXT_KEYS" "$dir/keys"
exit 0
PROG
  chmod +x "$dir/prog"
  # A batch file that is not executable: the shell reads it.
  printf 'echo "bat $*" >"%s/bat.out"\n' "$dir" >"$dir/run.BAT"
  mkdir -p "$dir/work dir" "$dir/r dir"
  cat >"$dir/menu.txt" <<MENU
menu-file
version 02
lines 25
position path 2 1 0

title-window
  at 2 2
  size 78 1
  frame double
  title " QX TEST " top-centre
end

status-window
  at 2 22
  size 78 2
  frame double
end

menu 1 pull-down
  at 27 7
  frame double
  title " Main " top-centre
  item "&Data Entry" B $dir/prog
    parameters "-x"
  end
  item "&Submenu" M 2
  end
  item "&Batch" W
    argument "echo batch ran >batch.out; echo second >>batch.out; pwd >batch.cwd"
  end
  item "&Quit" Q
  end
  item "S&ecret" B $dir/prog
    level 9
  end
  item "&Other File" R $dir/data/OTHER.MEN
  end
  item "&Tests" M 3
  end
end

menu 2 pull-down
  at 40 9
  frame single
  title " Sub " top-centre
  item "&First Deep" P 1
  end
  item "Second &Deep Item" B $dir/prog
  end
  item "Ask &Params" C $dir/prog
    parameters "-p"
  end
  item "&Macro Item" E $dir/prog
    parameters "¿@(Your name) ¿E(QXTEST) ¿L"
  end
  item "&Shell Cmd" D
    argument "echo hi"
  end
  item "Batch &File" E $dir/run.BAT
    parameters "x"
  end
  item "Pic&k" C
    argument "*.MEN"
  end
  item "&Ask Command" D
  end
end

menu 3 pull-down
  at 40 5
  frame single
  title " Tests " top-centre
  item "Inject None" D printf
    parameters "'[%s]\\\\n' ¿@(Answer) >>../inj.out"
  end
  item "Inject Single" D printf
    parameters "'[%s]\\\\n' '¿@(Answer)' >>../inj.out"
  end
  item "Inject Double" D printf
    parameters "'[%s]\\\\n' \\"¿@(Answer)\\" >>../inj.out"
  end
  item "Interrupt" D kill
    parameters "-INT 0"
  end
  item "Working Dir" B $dir/prog
    directory "$dir/work dir"
  end
  item "Colour" E $dir/prog
    parameters "¿C(Pick a colour)(red|green)"
  end
  item "Missing" B no-such-program-xyz
  end
  item "R With Dir" R $dir/data/OTHER.MEN
    directory "$dir/r dir"
  end
  item "Env Inject" D printf
    parameters "'[%s]\\\\n' \\"¿E(QXEVIL)\\" >>../inj.out"
  end
  item "Env Batch" W
    argument "printf '[%s]\\\\n' \\"¿E(QXEVIL)\\" '¿E(QXEVIL)' ¿E(QXEVIL) >>$dir/inj.out"
  end
end
MENU
  "$zrc" "$dir/menu.txt" -o "$dir/data/TEST.MEN" >"$dir/zrc.out" 2>&1 ||
    fail "zrc: $(cat "$dir/zrc.out")"
  cat >"$dir/other.txt" <<MENU
menu-file
version 02
lines 25

menu 1 pull-down
  at 10 5
  frame single
  title " Other " top-centre
  item "Other &Program" B $dir/prog
  end
  item "Other &Batch" W
    argument "pwd >\\"$dir/r.cwd\\"; echo ran >>\\"$dir/r.out\\""
  end
end
MENU
  "$zrc" "$dir/other.txt" -o "$dir/other.MEN.tmp" >"$dir/zrc.out" 2>&1 ||
    fail "zrc: $(cat "$dir/zrc.out")"
  mv "$dir/other.MEN.tmp" "$dir/data/OTHER.MEN.keep"
}

# Runs qx in the case's data directory with the keys $1 and the arguments
# after it; the exit code is left in rc.
run_qx() { console -C "$dir/data" "$1" ESPATH="$dir/work" "$qx" "${@:2}"; }
# The zero-separated words qx-launch prints for $1 (request: the directory
# to run in, the program and its words; restart: the words), one a line.
words() { ESPATH="$dir/work" "$helper" "$1" "$block" | tr '\0' '\n'; }

# Started without a block: the message and exit code 0.
menu_case no_block
run_qx "$quit" TEST
expect_eq "exit code" "$rc" 0
grep -qx "Please Start The Menu via STARTQX.BAT" "$dir/out" || fail "no message: $(cat "$dir/out")"

# The menu file's menu drawn, the data path shown, quit with the question.
menu_case quit
run_qx "<snapshot menu>$quit" TEST "$block"
expect_eq "exit code" "$rc" 0
expect_snap menu "Data Entry"
expect_snap menu "$dir/data"
[[ ! -e $dir/work/SAVCHAIN. ]] || fail "a chain file was left by a quit"

# A menu file that is nowhere: "No Menu Selected" and exit code 0.
menu_case no_menu
rm -f "$dir/data/TEST.MEN"
run_qx "<snapshot none><Enter>" "$dir/data/NOWHERE" "$block"
expect_eq "exit code" "$rc" 0
expect_snap none "No Menu Selected"

# A program item hands over with exit code 99: the request names the
# program with the data path, the item's parameters and the block; the
# restart arguments bring back menu and item; the chain file is written.
menu_case hand_over
run_qx "<Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
mapfile -t req < <(words request)
expect_eq "directory" "${req[0]:-}" "$dir/data"
expect_eq "program" "${req[1]:-}" "$dir/prog"
expect_eq "data path" "${req[2]:-}" "$dir/data"
expect_eq "parameters" "${req[3]:-}" "-x"
expect_eq "block" "${req[4]:-}" "$block"
expect_eq "chain file mode" "$(stat -c %a "$dir/work/SAVCHAIN.")" 600
mapfile -t restart < <(words restart)
expect_eq "restart file" "${restart[0]:-}" "$dir/data/TEST.MEN"
expect_eq "restart menu" "${restart[1]:-}" "-AE1"
expect_eq "restart title" "$(printf '%s' "${restart[2]:-}" | tr '\250' ' ')" "Data Entry"
[[ -s $dir/work/SAVCHAIN. ]] || fail "no chain file"
expect_eq "request emptied" "$(words request | sed -n 2p)" ""

# The chain file and -AE restore the same menu and item: a hand-over from
# the second item of the submenu, then a restart whose first Enter hands
# the same item over again; the chain file is read and deleted.
menu_case restore
run_qx "<Down><Enter><Down><Enter>" TEST "$block"
expect_eq "first exit code" "$rc" 99
mapfile -t restart < <(words restart)
expect_eq "restart menu" "${restart[1]:-}" "-AE2"
words request >/dev/null
run_qx "<snapshot back><Enter>" "${restart[@]}" "$block"
expect_eq "second exit code" "$rc" 99
expect_snap back "Second Deep Item"
mapfile -t again < <(words restart)
expect_eq "same item" "${again[*]}" "${restart[*]}"
run_qx "$quit" "${restart[@]}" "$block"
[[ ! -e $dir/work/SAVCHAIN. ]] || fail "the chain file was not deleted after reading"

# A batch item writes the loop batch into the work directory and ends with
# exit code 0 (without the exit steps that would delete it); the batch
# changes to the menu's directory and holds the item's commands, nothing
# else; the restart arguments wait in the block.
menu_case batch
run_qx "<Down><Down><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 0
batch=$dir/work/_LOOP.BAT
[[ -f $batch ]] || fail "no loop batch"
expect_eq "loop batch" "$(cat "$batch" 2>/dev/null)" "cd '$dir/data' || exit
echo batch ran >batch.out
echo second >>batch.out
pwd >batch.cwd"
expect_eq "loop batch mode" "$(stat -c %a "$batch" 2>/dev/null)" 600
[[ -s $dir/work/SAVCHAIN. ]] || fail "no chain file before the loop batch"
[[ ! -e $dir/data/_LOOP.BAT ]] || fail "a loop batch in the data directory"
mapfile -t restart < <(words restart)
expect_eq "restart" "${restart[*]:0:2}" "$dir/data/TEST.MEN -AE1"

# Whole working periods through startqx. Each start of qx in a period takes
# the next key script of the case (keys.1, keys.2, ...; then just quit), so
# that every restart can be driven; the environment is that of a session.
session() {
  local n=0 k
  rm -f "$dir"/keys.* "$dir/step"
  while [[ $# -gt 0 && $1 != -- ]]; do
    n=$((n + 1))
    printf '%s' "$1" >"$dir/keys.$n"
    shift
  done
  shift
  cat >"$dir/qxwrap" <<WRAP
#!/bin/sh
n=\$(cat "$dir/step" 2>/dev/null || echo 0); n=\$((n + 1)); echo \$n >"$dir/step"
keys="$dir/keys.\$n"; [ -f "\$keys" ] || { printf '%s' '$quit' >"$dir/keys.quit"; keys="$dir/keys.quit"; }
ZR_KEYS="\$keys" ZR_SNAPSHOT="$dir/snap" exec "${SESSION_QX:-$qx}" "\$@"
WRAP
  chmod +x "$dir/qxwrap"
  rm -f "$dir/snap"
  (cd "${SESSION_CWD:-$dir/data}" && ZR_CONSOLE=headless ZR_CLOCK=virtual \
    ZR_DATE=2024-05-01T09:00:00 ZRSETTINGS="$dir/settings" ESPATH="${SESSION_ESPATH-$dir/work}" \
    LC_ALL=C QX_PROGRAM="$dir/qxwrap" ${SESSION_RUNNER:-} "${SESSION_STARTQX:-$startqx}" "$@" \
    >"$dir/out" 2>"$dir/err")
  rc=$?
}
starts() { cat "$dir/step" 2>/dev/null; }

# The launcher runs the program item's request and starts qx again, which
# comes back at the same item.
menu_case launcher
session "<Enter>" "<snapshot back>$quit" -- TEST
expect_eq "launcher exit code" "$rc" 0
[[ -f $dir/prog.args ]] || fail "the program was not run: $(cat "$dir/err")"
expect_eq "program's first argument" "$(sed -n 1p "$dir/prog.args" 2>/dev/null)" "$dir/data"
sed -n 3p "$dir/prog.args" 2>/dev/null | grep -q '^ZRGV' || fail "no block argument for the program"
expect_snap back "Data Entry"
expect_eq "starts of qx" "$(starts)" 2
[[ -z $(ls -A "$dir/work") ]] || fail "work files left: $(ls -A "$dir/work")"

# The launcher runs the loop batch in the menu's directory, removes it and
# starts qx again at the batch item.
menu_case launcher_batch
session "<Down><Down><Enter>" "<snapshot back><Enter>" -- TEST
expect_eq "launcher exit code" "$rc" 0
expect_eq "batch output" "$(cat "$dir/data/batch.out" 2>/dev/null)" "batch ran
second"
expect_eq "starts of qx" "$(starts)" 3
expect_snap back "Batch"
[[ -z $(ls -A "$dir/work") ]] || fail "work files left: $(ls -A "$dir/work")"

# An R item opens another menu file; a hand-over from it keeps the way
# back in the chain file; after the restart, quitting the other file goes
# back to the first one at the R item, without the quit question.
menu_case other_file
mv "$dir/data/OTHER.MEN.keep" "$dir/data/OTHER.MEN"
run_qx "o<snapshot other><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_snap other "Other Program"
expect_eq "returns follow" "$(od -An -tu1 -j170 -N1 "$dir/work/SAVCHAIN." | tr -d ' ')" 1
mapfile -t restart < <(words restart)
expect_eq "restart file" "${restart[0]:-}" "$dir/data/OTHER.MEN"
words request >/dev/null
# Back at the R item; Home goes to the first item.
run_qx "<Alt-X><snapshot back><Home><Enter>" "${restart[@]}" "$block"
expect_eq "exit code after the return" "$rc" 99
expect_snap back "Data Entry"
mapfile -t again < <(words restart)
expect_eq "restart file after the return" "${again[0]:-}" "$dir/data/TEST.MEN"
expect_eq "next item" "$(printf '%s' "${again[2]:-}" | tr '\250' ' ')" "Data Entry"
expect_eq "way back dropped" "$(od -An -tu1 -j170 -N1 "$dir/work/SAVCHAIN." | tr -d ' ')" 0

# Starting programs. Each case opens the submenu and chooses its item n.
sub_item() { printf '<Down><Enter><Down*%d><Enter>' "$1"; }

# C asks for the parameters, starting with the item's.
menu_case ask_parameters
run_qx "$(sub_item 2)<snapshot asked><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_snap asked "Enter Command Line Parameters"
mapfile -t req < <(words request)
expect_eq "program" "${req[1]:-}" "$dir/prog"
expect_eq "parameters" "${req[*]:2}" "-p"

# Macros: the answer to the question and an environment value each stay
# one word, whatever characters they hold; Esc at the question runs nothing.
menu_case macros
(export QXTEST='a;b $(touch pwned)'; run_qx "$(sub_item 3)<snapshot question>Ann Lee<Enter>" TEST "$block"
 echo "$rc" >"$dir/rc")
expect_eq "exit code" "$(cat "$dir/rc")" 99
expect_snap question "Your name"
mapfile -t req < <(words request)
expect_eq "word count" "${#req[@]}" 4
expect_eq "answer" "${req[2]:-}" "Ann Lee"
expect_eq "environment value" "${req[3]:-}" 'a;b $(touch pwned)'
run_qx "$(sub_item 3)<Esc><Esc><Esc>$quit" TEST "$block"
expect_eq "exit code after Esc" "$rc" 0

# D runs the item's command through the command interpreter; a batch file
# of kind E goes through it too, its name in front of its parameters.
menu_case command
run_qx "$(sub_item 4)" TEST "$block"
expect_eq "exit code" "$rc" 99
mapfile -t req < <(words request)
expect_eq "shell" "${req[*]:1}" "/bin/sh -c echo hi"
run_qx "$(sub_item 5)" TEST "$block"
mapfile -t req < <(words request)
expect_eq "batch" "${req[*]:1}" "/bin/sh -c '/bin/sh' '$dir/run.BAT' x"
# A D item without a command asks for one; an empty answer runs nothing.
run_qx "$(sub_item 7)<snapshot cmd><Enter>$quit" TEST "$block"
expect_eq "exit code, empty command" "$rc" 0
expect_snap cmd "Enter DOS Command"

# C with a mask opens the file picker in the current directory; the chosen
# file is the program.
menu_case picker
run_qx "$(sub_item 6)<snapshot picker><Enter><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_snap picker "TEST.MEN"
expect_snap picker "[PARENT DIR]"
mapfile -t req < <(words request)
expect_eq "program" "${req[1]:-}" "$dir/data/TEST.MEN"

# Alt-S: the data path question; the new path is handed to the programs.
menu_case data_path
mkdir -p "$dir/other"
run_qx "<Alt-S><snapshot path><Ctrl-End>$dir/other<Enter><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_snap path "Path To Data Files"
mapfile -t req < <(words request)
expect_eq "data path" "${req[2]:-}" "$dir/other"

# Logon. The chain file written at a hand-over carries the block's operator
# name (bytes 161..168) and level (byte 169).
chain_level() { od -An -tu1 -j169 -N1 "$dir/work/SAVCHAIN." 2>/dev/null | tr -d ' '; }
chain_operator() { dd if="$dir/work/SAVCHAIN." bs=1 skip=161 count=8 2>/dev/null; }
passwd() { ZRSETTINGS="$dir/settings" "$bin/qx-passwd" "$@"; }

# The master password set with qx-passwd: CHIEF logs on with Alt-L (typed
# in lower case) and the level-9 item can be chosen; the password is never
# on the screen.
menu_case logon
printf 'boss\n' | passwd master >"$dir/passwd.out" 2>&1 || fail "qx-passwd: $(cat "$dir/passwd.out")"
grep -qi boss "$dir/passwd.out" && fail "qx-passwd printed the password"
grep -qai boss "$dir/settings/QX.SET" && fail "the password is stored in the clear"
run_qx "<Alt-L>chief<Enter>bo<snapshot typing>ss<Enter>e" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_eq "level" "$(chain_level)" 9
expect_eq "operator" "$(chain_operator)" "CHIEF   "
expect_snap typing "Security Logon (Esc-Abort)"
snap typing | grep -F "Password :" | grep -qi "bo" && fail "typed password shown"

# A wrong password is refused with the short tone and asked again; Esc
# leaves the dialog logged off, so the level-9 item cannot be chosen and
# Enter hands over the first item with level 0.
menu_case refused
printf 'boss\n' | passwd master >/dev/null 2>&1
run_qx "<Alt-L>CHIEF<Enter>wrong<Enter><snapshot again><Esc>e<Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_eq "level" "$(chain_level)" 0
expect_snap again "Password :"
mapfile -t restart < <(words restart)
expect_eq "item" "$(printf '%s' "${restart[2]:-}" | tr '\250' ' ')" "Data Entry"

# No master password set: the master logon is refused whatever is typed.
menu_case no_master
run_qx "<Alt-L>CHIEF<Enter><Enter><Esc><Alt-L>CHIEF<Enter>boss<Enter><Esc><Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_eq "level" "$(chain_level)" 0

# The items of the test menu 3, opened with its hot letter: item n.
# After a restart menu 3 is open already, at the item last chosen: the
# letter does nothing there and Home goes to its first item.
pick() { if [[ $1 -eq 0 ]]; then printf 't<Home><Enter>'; else printf 't<Home><Down*%d><Enter>' "$1"; fi; }
# A session in a subshell with the environment changed: its exit code back.
session_rc() { rc=$(cat "$dir/rc" 2>/dev/null || echo none); }

# No answer can change the command it is put in, outside quotes, in single
# quotes or in double quotes: a whole working period hands each over to the
# shell, which writes exactly the answer and runs nothing else.
menu_case injection
answers=('$(touch PWNED1)' '`touch PWNED2`' 'a;touch PWNED3' 'a|touch PWNED4' "O'Brien"
  'say "hi"' 'back\slash\' "x' ; touch PWNED8 ; '" '"; touch PWNED9; "' '$HOME * ?')
keys=()
expected=""
for answer in "${answers[@]}"; do
  typed=${answer//</<lt>}
  for item in 0 1 2; do
    keys+=("$(pick $item)$typed<Enter>")
    expected+="[$answer]"$'\n'
  done
done
session "${keys[@]}" -- TEST
expect_eq "launcher exit code" "$rc" 0
expect_eq "starts of qx" "$(starts)" $((${#keys[@]} + 1))
expect_eq "what the commands wrote" "$(cat "$dir/inj.out" 2>/dev/null)" "${expected%$'\n'}"
pwned=$(find "$work" -name 'PWNED*')
[[ -z $pwned ]] || fail "an answer ran a command: $pwned"

# Line breaks from the environment: a command for the launcher that would
# hold one is refused with a message and nothing runs; in the loop batch the
# value stays inside its quotes and the commands print it whole.
menu_case line_breaks
evil=$'two\ntouch PWNED5'
(export QXEVIL="$evil"; run_qx "$(pick 8)<snapshot refused><Enter>$quit" TEST "$block"
 echo "$rc" >"$dir/rc")
expect_eq "exit code" "$(cat "$dir/rc")" 0
expect_snap refused "line end"
(export QXEVIL="$evil"; session "$(pick 9)" -- TEST)
expect_eq "batch output" "$(cat "$dir/inj.out" 2>/dev/null)" "[$evil]
[$evil]
[$evil]"
[[ -z $(find "$work" -name 'PWNED*') ]] || fail "a line break ran a command"

# Ctrl-C in a command started from the menu reaches the whole foreground
# group, the launcher too (kill -INT 0 from the command, in a session of its
# own): the command ends, the launcher does not, and the menu comes back at
# the same item.
menu_case interrupt
if command -v setsid >/dev/null; then
  SESSION_RUNNER="setsid -w" session "$(pick 3)" "<snapshot back>$quit" -- TEST
  expect_eq "launcher exit code" "$rc" 0
  expect_eq "starts of qx" "$(starts)" 2
  expect_snap back "Interrupt"
  [[ -z $(ls -A "$dir/work") ]] || fail "work files left: $(ls -A "$dir/work")"
fi

# The program of an item with a working directory runs in it; the menu comes
# back in its own directory.
menu_case working_directory
session "$(pick 4)" "<snapshot back>$quit" -- TEST
expect_eq "program's directory" "$(cat "$dir/prog.cwd" 2>/dev/null)" "$dir/work dir"
expect_snap back "$dir/data"

# A W item of a menu file opened by an R item with a directory: the batch
# runs there, the menu comes back in the other file and returns to the first
# one; no work file is left anywhere.
menu_case r_then_w
mv "$dir/data/OTHER.MEN.keep" "$dir/data/OTHER.MEN"
session "$(pick 7)<Down><Enter>" "<snapshot other><Alt-X><snapshot first>$quit" -- TEST
expect_eq "launcher exit code" "$rc" 0
expect_eq "batch directory" "$(cat "$dir/r.cwd" 2>/dev/null)" "$dir/r dir"
expect_eq "batch output" "$(cat "$dir/r.out" 2>/dev/null)" "ran"
expect_snap other "Other Batch"
expect_snap first "R With Dir"
left=$(find "$dir" -name '_*LOOP.BAT' -o -name 'SAVCHAIN.*' -o -name 'QXDIR.*')
[[ -z $left ]] || fail "work files left: $left"

# A chain file of an earlier period that would log CHIEF on (level 9): the
# launcher removes it when the period begins, and qx itself ignores one that
# carries another logon than the block's.
menu_case stale_chain
plant_chain() {
  { head -c 160 /dev/zero; printf '\005CHIEF   \011\000'; } >"$dir/work/SAVCHAIN."
  chmod 600 "$dir/work/SAVCHAIN."
}
plant_chain
session "e<Enter>" -- TEST
expect_eq "level in the period" "$(od -An -tu1 -j169 -N1 "$dir/chain.seen" 2>/dev/null | tr -d ' ')" 0
expect_eq "item run" "$(sed -n 2p "$dir/prog.args" 2>/dev/null)" "-x"
plant_chain
run_qx "e<Enter>" TEST "$block"
expect_eq "exit code" "$rc" 99
expect_eq "level after a stale chain file" "$(chain_level)" 0
mapfile -t restart < <(words restart)
expect_eq "item" "$(printf '%s' "${restart[2]:-}" | tr '\250' ' ')" "Data Entry"
# A planted symlink in the chain file's place is replaced, never followed.
words request >/dev/null
printf 'keep' >"$dir/victim"
rm -f "$dir/work/SAVCHAIN."
ln -s "$dir/victim" "$dir/work/SAVCHAIN."
run_qx "<Enter>" TEST "$block"
expect_eq "victim" "$(cat "$dir/victim")" "keep"
[[ -f $dir/work/SAVCHAIN. && ! -L $dir/work/SAVCHAIN. ]] || fail "the chain file is not a file of its own"

# An installation nobody may write to, no ESPATH: the work files go to the
# runtime directory and every program item works.
menu_case read_only
mkdir -p "$dir/inst/bin" "$dir/inst/share" "$dir/run"
cp "$qx" "$helper" "$startqx" "$dir/inst/bin/"
cp -r "$bin/../share/keepsake" "$dir/inst/share/"
chmod -R a-w "$dir/inst"
(export XDG_RUNTIME_DIR="$dir/run"; SESSION_ESPATH="" SESSION_QX="$dir/inst/bin/qx" \
  SESSION_STARTQX="$dir/inst/bin/startqx" session "<Enter>" -- TEST; echo "$rc" >"$dir/rc")
session_rc
chmod -R u+w "$dir/inst"
expect_eq "launcher exit code" "$rc" 0
expect_eq "program's first argument" "$(sed -n 1p "$dir/prog.args" 2>/dev/null)" "$dir/data"
expect_eq "work directory mode" "$(stat -c %a "$dir/run/keepsake" 2>/dev/null)" 700
grep -q "cannot be written" "$dir/snap" 2>/dev/null && fail "a work file could not be written"

# Typed parameters with quotes: a lone apostrophe is a character, a pair of
# double quotes groups words.
menu_case quoted_parameters
session "$(sub_item 2)<Ctrl-End>O'Brien \"my file\" -x<Enter>" -- TEST
expect_eq "launcher exit code" "$rc" 0
expect_eq "parameters" "$(cat "$dir/prog.args" 2>/dev/null)" "O'Brien
my file
-x"

# A data path with UTF-8 (è is the bytes C3 A8, A8 being the macro marker)
# reaches the program byte for byte.
menu_case utf8_data_path
mkdir -p "$dir/crème brûlée"
cp "$dir/data/TEST.MEN" "$dir/crème brûlée/"
session "<Enter>" -- "$dir/crème brûlée/TEST"
expect_eq "data path" "$(sed -n 1p "$dir/prog.args" 2>/dev/null)" "$dir/crème brûlée"

# Switches given to startqx hold for every start of qx: -LCD reaches the
# program after the first hand-over as well.
menu_case lcd_kept
session "<Enter>" "<Enter>" -- TEST -LCD
expect_eq "starts of qx" "$(starts)" 3
expect_eq "programs told -LCD" "$(grep -c '^-LCD$' "$dir/prog.all" 2>/dev/null)" 2

# What the launcher cannot run is said on the screen when the menu returns.
menu_case launcher_message
session "$(pick 6)" "<snapshot message><Enter>$quit" -- TEST
expect_eq "launcher exit code" "$rc" 0
expect_snap message "was not found"

# A batch file that is not executable runs through the shell.
menu_case batch_file
session "$(sub_item 5)" -- TEST
expect_eq "batch file output" "$(cat "$dir/bat.out" 2>/dev/null)" "bat x"

# The Choose macro: the box carries the macro's title; Esc leaves it and the
# item runs nothing; a choice is one word of the program's parameters.
menu_case choose_macro
run_qx "$(pick 5)<snapshot box><Esc>$quit" TEST "$block"
expect_eq "exit code after Esc" "$rc" 0
expect_snap box "Pick a colour"
run_qx "$(pick 5)<Down><Enter>" TEST "$block"
expect_eq "exit code after a choice" "$rc" 99
mapfile -t req < <(words request)
expect_eq "choice" "${req[*]:2}" "green"

# Files that hold a password are mode 0600 however they were made: QX.SET
# made by qx (a new screen-save delay), and one made readable by others,
# rewritten by Update Master.
menu_case settings_mode
(umask 022; run_qx "<Alt-V><Ctrl-End>60<Enter>$quit" TEST "$block")
expect_eq "QX.SET made by qx" "$(stat -c %a "$dir/settings/QX.SET" 2>/dev/null)" 600
printf 'boss\n' | passwd master >/dev/null 2>&1
chmod 644 "$dir/settings/QX.SET"
run_qx "<Alt-L>CHIEF<Enter>boss<Enter><Alt-U>2<Enter>chef<Enter>chef<Enter>$quit" TEST "$block"
expect_eq "QX.SET after Update Master" "$(stat -c %a "$dir/settings/QX.SET")" 600
run_qx "<Alt-L>CHIEF<Enter>chef<Enter><Enter>" TEST "$block"
expect_eq "new master password works" "$(chain_level)" 9
printf 'pw\n' | passwd add ANN 3 >/dev/null 2>&1
expect_eq "password file" "$(stat -c %a "$dir/settings/KEEPSAKE.PWD" 2>/dev/null)" 600
[[ -z $(find "$bin" -name '*.PWD' -o -name '*.SET' -newer "$dir/prog") ]] ||
  fail "a settings file beside the programs"

# The README's way: startqx DATADIR (and startqx in the data directory)
# opens the delivered menu on the sample catalogue there; its first item
# runs the data-entry program on it.
menu_case readme
if [[ -x $bin/keepsake-sample ]]; then
  "$bin/keepsake-sample" "$dir/sample" >/dev/null 2>&1 || fail "keepsake-sample"
  mkdir -p "$dir/fake"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/keepsake.args"\n' "$dir" >"$dir/fake/keepsake"
  chmod +x "$dir/fake/keepsake"
  (export ZRPATH="$dir/fake"; SESSION_CWD="$dir" session "<snapshot delivered><Enter>" -- sample
   echo "$rc" >"$dir/rc")
  session_rc
  expect_eq "launcher exit code" "$rc" 0
  expect_snap delivered "Collector's Catalogue"
  expect_snap delivered "$dir/sample"
  expect_eq "catalogue" "$(sed -n 1p "$dir/keepsake.args" 2>/dev/null)" "$dir/sample"
  rm -f "$dir/keepsake.args"
  (export ZRPATH="$dir/fake"; SESSION_CWD="$dir/sample" session "<Enter>" --)
  expect_eq "catalogue, no argument" "$(sed -n 1p "$dir/keepsake.args" 2>/dev/null)" "$dir/sample"
  [[ ! -e $dir/KEEPSK1.DAT ]] || fail "a catalogue made outside the data directory"
fi

e2e_finish "all qx cases passed"
