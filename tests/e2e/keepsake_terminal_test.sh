#!/usr/bin/env bash
# The data-entry program in a real terminal (a private tmux server, 80 x 25):
# an item is added by typing it and saved with F10, found again through Find,
# and the program is left with Alt-X; the files are then clean under
# zrdump --check and the item reads back. Waits are polls for what the
# screen shows, with a deadline, never fixed pauses.
#
# usage: keepsake_terminal_test.sh KEEPSAKE ZRDUMP KEEPSAKE_CSV
set -euo pipefail

ks=$1 zrdump=$2 csv=$3
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir keepsake_tmux
tmux_server keepsake

mkdir -p "$work/data" "$work/settings"
tmux_program -C "$work/data" "$work" ZRSETTINGS="$work/settings" LC_ALL=C.UTF-8 "$ks" "$work/data/"

wait_until "the form" pane_has "Item Record"
wait_until "the menu bar" pane_has "Records"
# Records, Add Item; then the fields in edit order.
keys R
wait_until "the Records menu" pane_has "Add Item"
keys A
wait_until "the edit line" pane_has "Esc - Abort, F10 - Accept"
keys -l "MUSIC BOX"
keys Enter
keys -l "Swiss cylinder box"
keys Enter
keys -l "REUGE"
keys F10
wait_until "the saved item" pane_lacks "Esc - Abort"
# Esc alone (a key typed right after it would make an Alt key).
keys Escape
wait_until "the bar again" pane_lacks "Add Item"
# Browse, Find Item: the first sequence, then the key.
keys B
wait_until "the Browse menu" pane_has "Find Item"
keys i
wait_until "the Choose box" pane_has "Choose"
keys Enter
wait_until "the key box" pane_has "Enter Key"
keys -l "MUS"
keys Enter
wait_until "the item found" pane_has "Swiss cylinder box"
keys Escape
wait_until "the bar again" pane_lacks "Find Item"
tmux_quit "$work"
check_clean "$work/data"
items "$work/data" | grep -q '^MUSIC BOX,Swiss cylinder box,REUGE,' ||
  fail "item not stored: $("$csv" export "$work/data" 2>&1)"

e2e_finish "keepsake in a terminal: passed"
