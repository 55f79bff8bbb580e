#!/usr/bin/env bash
# The photo view in a real terminal (a private tmux server, 80 x 25): the
# sample catalogue's first item shows its photo drawn in Unicode block
# symbols, Esc brings the form back, Alt-X ends the program with the
# terminal given back. Waits are polls for what the screen shows, with a
# deadline, never fixed pauses.
#
# usage: photos_terminal_test.sh KEEPSAKE KEEPSAKE_SAMPLE
set -euo pipefail

ks=$1 sample=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir photos_tmux
tmux_server photos
# Block symbols (U+2580..U+259F) on the screen: the picture.
pane_has_blocks() { tm capture-pane -p | grep -qP '[\x{2580}-\x{259F}]'; }

"$sample" "$work/data" >/dev/null 2>&1
mkdir -p "$work/settings"
tmux_program -C "$work/data" "$work" ZRSETTINGS="$work/settings" ZRIMAGES=symbols LC_ALL=C.UTF-8 \
  "$ks" "$work/data/"

wait_until "the form" pane_has "Item Record" || fail "no form"
wait_until "the first item" pane_has "Oak blanket chest" || fail "no first item"
keys M-h
wait_until "the photo view" pane_has "Photo 1 of 1  chest.png" || fail "no photo view"
LC_ALL=C.UTF-8 wait_until "the picture" pane_has_blocks || fail "no picture drawn"
keys Escape
wait_until "the form again" pane_lacks "Photo 1 of 1" || fail "the view stayed"
wait_until "the form's labels" pane_has "Type of Item" || fail "the form is not back"
LC_ALL=C.UTF-8 pane_has_blocks && fail "picture left over the form: $(tm capture-pane -p)"
tmux_quit "$work"

e2e_finish "photos terminal: all cases passed"
