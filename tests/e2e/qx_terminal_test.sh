#!/usr/bin/env bash
# The menu launcher in a real terminal (a private tmux server, 80 x 25): a
# command started from the menu is stopped with Ctrl-C, which the terminal
# sends to the launcher as well; the menu comes back at the same item, and
# the period ends with exit code 0 when the operator quits. Waits are polls
# for what the screen shows, with a deadline, never fixed pauses.
#
# usage: qx_terminal_test.sh BIN_DIR ZRC
set -euo pipefail

bin=$(cd "$1" && pwd) zrc=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir qx_tmux
tmux_server qx

mkdir -p "$work/data" "$work/settings" "$work/run"
cat >"$work/menu.txt" <<MENU
menu-file
version 02
lines 25

menu 1 pull-down
  at 27 7
  frame double
  title " Main " top-centre
  # Run from the data directory: the paths stay short whatever the work
  # directory is called, since the launch request holds 128 characters.
  item "&Long Command" D
    argument "echo started >../started; sleep 30; echo finished >../finished"
  end
  item "&Quit" Q
  end
end
MENU
"$zrc" "$work/menu.txt" -o "$work/data/TERM.MEN" >/dev/null
tmux_program -C "$work/data" "$work" XDG_RUNTIME_DIR="$work/run" ZRSETTINGS="$work/settings" \
  LC_ALL=C.UTF-8 "$bin/startqx" TERM

wait_until "the menu" pane_has "Long Command"
keys Enter
wait_until "the command" test -f "$work/started"
keys C-c
wait_until "the menu again" pane_has "Long Command"
[[ ! -e $work/finished ]] || fail "the command was not stopped"
[[ ! -e $work/status ]] || fail "the launcher ended: $(cat "$work/status")"
tmux_quit "$work" "Quit Program"
[[ -z $(ls -A "$work/run/keepsake") ]] || fail "work files left: $(ls -A "$work/run/keepsake")"

e2e_finish "qx terminal test passed"
