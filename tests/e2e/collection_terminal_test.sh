#!/usr/bin/env bash
# The statistics window and the search by any word in a real terminal (a
# private tmux server, 80 x 25): the bars come out as the terminal's block
# characters, Alt-W reaches the search from the menu, and the item chosen
# from the list is shown on the form. Waits are polls for what the screen
# shows, with a deadline, never fixed pauses.
#
# usage: collection_terminal_test.sh KEEPSAKE KEEPSAKE_SAMPLE
set -euo pipefail

ks=$1 sample=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir collection_tmux
tmux_server collection

mkdir -p "$work/settings"
"$sample" "$work/data" >/dev/null 2>&1
tmux_program -C "$work/data" "$work" ZRSETTINGS="$work/settings" LC_ALL=C.UTF-8 "$ks" "$work/data/"

wait_until "the form" pane_has "Item Record"
keys B
wait_until "the Browse menu" pane_has "Statistics"
keys S
wait_until "the statistics" pane_has "Collection Statistics"
pane_has "Items 31   Value 11,943   Cost 5,766" || fail "totals: $(tm capture-pane -p | sed -n 2p)"
pane_has "ANTIQUE                        6           4,220  35.3% ██████████████████████" ||
  fail "the bar of the first type: $(tm capture-pane -p | grep ANTIQUE)"
pane_has "▌░" || fail "no half block before the shading"
keys Escape
wait_until "the form again" pane_lacks "Collection Statistics"
# Esc alone leaves the pull-down; Alt-W then starts the search from the bar.
keys Escape
wait_until "the bar again" pane_lacks "Search by Word"
keys M-w
wait_until "the word prompt" pane_has "Find Items Holding the Words"
keys -l "HELENE"
keys Enter
wait_until "the list" pane_has "1 item "
keys Enter
wait_until "the item on the form" pane_has "Souvenir sheet: Café de Paris"
tmux_quit "$work"

e2e_finish "collection features in a terminal: passed"
