#!/usr/bin/env bash
# The installed programs in a real terminal (a private tmux server running an
# interactive bash): --version of a screen program leaves the terminal's
# modes as they were and shows only its line, and bash-completion finds the
# installed completion of keepsake-csv by itself (in the prefix's share
# directory) when Tab is pressed. Waits are polls for what the pane shows, with
# a deadline, never fixed pauses.
#
# usage: installed_terminal_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "installed terminal"
tmux_server installed
pane_line() { tm capture-pane -p | grep -q -- "^$1\$"; }

loader=/usr/share/bash-completion/bash_completion
[[ -r $loader ]] || { echo "bash-completion is not installed"; exit 1; }
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
mkdir -p "$work/Meine Sammlung"

cat >"$work/bashrc" <<RC
PS1='READY\\$ '
PATH="$prefix/bin:\$PATH"
# Where bash-completion looks, as for a package's /usr/share.
XDG_DATA_DIRS="$prefix/share:/usr/share"
source $loader
cd "$work"
RC
tm new-session -d -s main -x 100 -y 30 "TERM=tmux-256color bash --rcfile '$work/bashrc' -i"
wait_until "the shell" pane_has 'READY' || exit 1

# --version in a terminal: the modes before and after, and the pane.
tm send-keys -t main "stty -g > before; keepsake --version; echo \"rc=\$?\"; stty -g > after" Enter
wait_until "keepsake --version" pane_line 'rc=[0-9]*' || exit 1
pane_line "keepsake $version.*" || fail "the version line is not shown"
pane_line 'rc=0' || fail "keepsake --version did not end with 0"
tm capture-pane -p | grep -q 'cannot open the terminal' && fail "keepsake opened the terminal"
wait_until "stty after" test -s "$work/after"
cmp -s "$work/before" "$work/after" || fail "the terminal's modes changed"

# Tab completion through the installed file, loaded on first use.
tm send-keys -t main "clear" Enter
tm send-keys -t main "keepsake-csv ex" Tab
wait_until "the command completed" pane_has 'keepsake-csv export' ||
  fail "keepsake-csv ex<Tab> was not completed"
tm send-keys -t main "Mei" Tab
wait_until "the directory completed" pane_has 'keepsake-csv export Meine\ Sammlung/' ||
  fail "the data directory was not completed"
tm send-keys -t main C-u

e2e_finish "installed programs in a terminal: all checks passed"
