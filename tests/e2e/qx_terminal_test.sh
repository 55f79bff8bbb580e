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
work=$(mktemp -d "${TMPDIR:-/tmp}/qx_tmux.XXXXXX")
socket="zr-qx-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
wait_until() {
  local what=$1
  shift
  for ((i = 0; i < 800; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.025
  done
  echo "timed out waiting for: $what"
  tm capture-pane -p || true
  return 1
}
pane_has() { tm capture-pane -p | grep -qF -- "$1"; }
keys() { tm send-keys -t main "$@"; }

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
cat >"$work/run.sh" <<SCRIPT
cd "$work/data"
XDG_RUNTIME_DIR="$work/run" ZRSETTINGS="$work/settings" LC_ALL=C.UTF-8 "$bin/startqx" TERM
echo "status=\$?" >"$work/status"
echo SHELL-IS-BACK
sleep 30
SCRIPT
tm new-session -d -s main -x 80 -y 25 "TERM=tmux-256color bash $work/run.sh"
tm set -g escape-time 0 >/dev/null 2>&1 || true

wait_until "the menu" pane_has "Long Command"
keys Enter
wait_until "the command" test -f "$work/started"
keys C-c
wait_until "the menu again" pane_has "Long Command"
[[ ! -e $work/finished ]] || fail "the command was not stopped"
[[ ! -e $work/status ]] || fail "the launcher ended: $(cat "$work/status")"
keys M-x
wait_until "the quit question" pane_has "Quit Program"
keys y Enter
wait_until "the shell" pane_has "SHELL-IS-BACK"
grep -qx "status=0" "$work/status" || fail "launcher $(cat "$work/status")"
[[ -z $(ls -A "$work/run/keepsake") ]] || fail "work files left: $(ls -A "$work/run/keepsake")"

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "qx terminal test passed"
