#!/usr/bin/env bash
# What a user sees in a real terminal (a private tmux server, 80 x 25), with
# the data-entry program on a catalogue in a directory whose path has spaces
# and UTF-8 in it:
#  - the cursor stays visible in the field being typed into, and in the
#    memo box, after the clock has ticked twice;
#  - kill -TSTP gives the terminal back (cooked mode, the normal screen),
#    kill -CONT takes it again: raw mode, the form repainted, keys act at
#    once; a resize is seen at once (too small: the notice; large again:
#    the form);
#  - inside GNU screen (run in the tmux pane) Esc at the main form brings
#    the quit question.
# Waits are polls for what the screen or the clock shows, with a deadline,
# never fixed pauses.
#
# usage: screens_terminal_test.sh KEEPSAKE [SCREEN]
set -euo pipefail

ks=$1
gnu_screen=${2:-}
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir screens_tmux
tmux_server screens
data="$work/Catalogue de Zoë/the collection"
# "x,y visible" of the pane's cursor (from 0).
cursor() { tm display -p -t main '#{cursor_x},#{cursor_y} #{cursor_flag}'; }
# Waits until the wall clock has moved on by two seconds (two ticks of the
# program's clock).
two_ticks() {
  tick_start=$(date +%s)
  wait_until "two clock ticks" ticked
}
ticked() { [[ $(date +%s) -ge $((tick_start + 2)) ]]; }
cursor_below() { [[ $(tm display -p -t main '#{cursor_y}') -ge $1 ]]; }
alternate_is() { [[ $(tm display -p -t main '#{alternate_on}') == "$1" ]]; }
stopped() { [[ $(ps -o stat= -p "$1" | cut -c1) == T ]]; }
raw_mode() { stty -a -F "$1" | grep -qw -- -icanon; }

mkdir -p "$data" "$work/settings"
# start [screen]: the program in a fresh tmux server, through GNU screen
# when asked.
start() {
  tm kill-server 2>/dev/null || true
  rm -f "$work/status" "$work/pid"
  # The program runs as the terminal's foreground job of its own (as a
  # shell with job control starts it), so that a stop signal stops it; the
  # script waits for its end only.
  cat >"$work/run.sh" <<SCRIPT
cd "$data"
ZRSETTINGS="$work/settings" LC_ALL=C.UTF-8 perl -MPOSIX -e '
  \$SIG{TTOU} = "IGNORE";
  setpgid(0, 0);
  open(my \$tty, "+<", "/dev/tty") or die "no terminal";
  tcsetpgrp(fileno(\$tty), getpgrp());
  \$SIG{TTOU} = "DEFAULT";
  exec @ARGV or die "cannot start \$ARGV[0]";' -- "$ks" "$data/" &
echo \$! > "$work/pid"
wait \$!
echo "status=\$?" > "$work/status"
echo SHELL-IS-BACK
exec sleep 600
SCRIPT
  local command="bash $work/run.sh"
  if [[ ${1:-} == screen ]]; then
    printf 'startup_message off\n' >"$work/screenrc"
    command="env -u TMUX $gnu_screen -c $work/screenrc $command"
  fi
  tm new-session -d -s main -x 80 -y 25 "TERM=tmux-256color $command"
  tm set -g escape-time 0 >/dev/null 2>&1 || true
  wait_until "the form" pane_has "Item Record"
  wait_until "the menu bar" pane_has "Records"
}

# --- The cursor in the field and in the memo box after two clock ticks.
case_name=cursor
start
keys R
wait_until "the Records menu" pane_has "Add Item"
keys A
wait_until "the edit line" pane_has "Esc - Abort, F10 - Accept"
keys -l "Pocket"
wait_until "the typed text" pane_has "POCKET"
two_ticks
keys -l "w"
wait_until "the next letter" pane_has "POCKETW"
# Type of Item is on row 5, its value from column 20 (0-based 4 and 19).
[[ $(cursor) == "26,4 1" ]] || fail "cursor after the clock ticked in the field: $(cursor), expected 26,4 1"
for _ in 1 2 3 4 5 6 7 8 9; do keys Enter; done
wait_until "the memo box" cursor_below 14
keys -l "Gold"
two_ticks
keys -l "x"
wait_until "the memo text" pane_has "Goldx"
read -r at shown <<<"$(cursor)"
[[ $shown == 1 ]] || fail "cursor hidden in the memo box: $(cursor)"
[[ ${at#*,} -ge 14 && ${at#*,} -le 19 ]] || fail "cursor not in the memo box: $(cursor)"
keys Escape
wait_until "the edit given up" pane_lacks "Esc - Abort"
keys Escape
wait_until "the bar again" pane_lacks "Add Item"
tmux_quit "$work"

# --- Suspend and resume.
case_name=suspend
start
pid=$(cat "$work/pid")
tty=$(tm display -p -t main '#{pane_tty}')
kill -TSTP "$pid"
wait_until "the terminal given back" alternate_is 0 ||
  fail "the alternate screen is still on while stopped"
wait_until "the process stopped" stopped "$pid" || fail "not stopped"
stty -a -F "$tty" | grep -qw icanon || fail "the terminal stays raw while stopped: $(stty -a -F "$tty")"
pane_lacks "Item Record" || fail "the form is still shown while stopped"
kill -CONT "$pid"
wait_until "the form repainted" pane_has "Item Record" || fail "the screen is not repainted"
wait_until "raw mode again" raw_mode "$tty" ||
  fail "not in raw mode after the resume: $(stty -a -F "$tty")"
[[ $(tm display -p -t main '#{alternate_on}') == 1 ]] || fail "not on the alternate screen again"
# A key acts at once, without Enter.
keys R
wait_until "the Records menu at once" pane_has "Add Item" || fail "a key did not act at once"
keys Escape
wait_until "the bar again" pane_lacks "Add Item"
# A resize (SIGWINCH) is seen while the program waits for a key: too
# small, the notice; large enough again, the whole form.
tm resize-window -t main -x 70 -y 25
wait_until "the too-small notice" pane_has "Please make the terminal at least 80 columns" ||
  fail "no notice after the terminal became too small"
tm resize-window -t main -x 80 -y 25
wait_until "the form again" pane_has "Item Record" || fail "the form not drawn again after the resize"
pane_has "Browse" || fail "the menu bar not drawn again after the resize"
tmux_quit "$work"

# --- Esc inside GNU screen.
if [[ -n $gnu_screen ]]; then
  case_name=gnu_screen
  start screen
  keys Escape
  wait_until "the quit question from Esc" pane_has "Quit Database" || fail "Esc did not arrive inside GNU screen"
  keys y
  keys Enter
  wait_until "the shell again" pane_has "SHELL-IS-BACK" || fail "the program did not end"
  grep -q "status=0" "$work/status" || fail "exit status: $(cat "$work/status" 2>/dev/null)"
fi

e2e_finish "screens in a terminal: passed"
