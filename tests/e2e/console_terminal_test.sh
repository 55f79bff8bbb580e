#!/usr/bin/env bash
# The terminal console in a real terminal (a private tmux server, 80 x 25):
#  - zrkeys reports the right codes for F10, Alt-X, Ctrl-Left, Shift-Tab,
#    Ins and a typed é, under TERM=tmux-256color and TERM=screen-256color,
#    and zrkeys --check names the one key answered wrong;
#  - a framed window shows its box characters and colours (drawn straight on
#    the console, and a window of the window layer with frame, title and
#    shadow);
#  - a terminal too small shows the notice and is redrawn when resized;
#  - after a normal end, SIGTERM, SIGHUP and a fatal end (a program ended by
#    the record store's fatal report) the terminal is given back: the same
#    stty settings, the normal screen, wrap on, mouse, keypad and alternate
#    screen off, cursor shown.
# Waits are polls for a condition with a deadline, never fixed pauses.
set -euo pipefail

zrkeys=$1
frame=$2
fatal=$3
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir console_tmux
tmux_server console

# The pane's modes: alternate screen, the three mouse modes, keypad, wrap,
# cursor shown.
modes() {
  tm display -p '#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} #{keypad_cursor_flag} #{wrap_flag} #{cursor_flag}'
}

# start TERM ROWS COMMAND...: a fresh server whose one pane runs COMMAND with
# the stty settings saved before and after, its exit status, and a marker.
start() {
  local term=$1 rows=$2
  shift 2
  tm kill-server 2>/dev/null || true
  rm -f "$work"/before "$work"/after "$work"/status "$work"/pid "$work"/log
  cat >"$work/run.sh" <<SCRIPT
stty -a > "$work/before"
"\$@" &
echo \$! > "$work/pid"
wait \$!
echo "status=\$?" > "$work/status"
stty -a > "$work/after"
echo SHELL-IS-BACK
exec sleep 600
SCRIPT
  tm new-session -d -x 80 -y "$rows" "env TERM=$term bash $work/run.sh $*"
  tm set-option -g escape-time 10 >/dev/null
}

check_given_back() {
  local what=$1 status=$2
  wait_until "$what: program ends" test -s "$work/after" || { fail "$what: did not end"; return; }
  grep -qx "status=$status" "$work/status" || fail "$what: $(cat "$work/status"), expected status=$status"
  # The size may differ (a resize test); every setting must be the same.
  local size='s/rows [0-9]*; columns [0-9]*;//'
  cmp -s <(sed "$size" "$work/before") <(sed "$size" "$work/after") || fail "$what: stty settings differ: $(diff "$work/before" "$work/after" | tr '\n' ' ')"
  wait_until "$what: shell marker" pane_has SHELL-IS-BACK || fail "$what: pane not given back"
  local m
  m=$(modes)
  [[ $m == "0 0 0 0 0 1 1" ]] || fail "$what: terminal modes after the end are '$m', expected '0 0 0 0 0 1 1'"
}

# --- keys, per terminal type --------------------------------------------
for term in tmux-256color screen-256color; do
  start "$term" 25 "$zrkeys" --log "$work/log"
  wait_until "zrkeys title ($term)" pane_has "zrkeys: press keys" || { fail "$term: zrkeys did not start"; continue; }
  m=$(modes)
  [[ $m == "1 1 1 1 1 0 1" ]] || fail "$term: modes while running are '$m', expected '1 1 1 1 1 0 1'"
  tm send-keys F10 M-x C-Left BTab IC
  tm send-keys -l 'é'
  tm send-keys C-c C-s C-q C-z
  wait_until "Ctrl-Z in the log ($term)" grep -q "bytes 1a" "$work/log" || fail "$term: keys did not arrive"
  expected=("code 196  extended yes  F10 "
            "code 173  extended yes  Alt-X "
            "code 243  extended yes  Ctrl-Left "
            "code 143  extended yes  Shift-Tab "
            "code 210  extended yes  Ins "
            "code 130  extended no   é "
            "code   3  extended no   Ctrl-C "
            "code  19  extended no   Ctrl-S "
            "code  17  extended no   Ctrl-Q "
            "code  26  extended no   Ctrl-Z ")
  for i in "${!expected[@]}"; do
    line=$(sed -n "$((i + 1))p" "$work/log")
    [[ $line == "${expected[$i]}"* ]] || fail "$term: key $((i + 1)) is '$line', expected '${expected[$i]}...'"
  done
  tm send-keys Escape
  wait_until "first Esc ($term)" grep -q "code  27" "$work/log" || true
  tm send-keys Escape
  check_given_back "$term normal end" 0
done

# --- zrkeys --check: every key asked for arrives right, one wrong one is named
for term in tmux-256color screen-256color; do
  start "$term" 25 "$zrkeys" --check --log "$work/log"
  wait_until "zrkeys --check title ($term)" pane_has "Press F1" || { fail "$term: --check did not start"; continue; }
  # In the order zrkeys asks for them; Ctrl-F1 is answered with F2 instead.
  for key in F1 F10 F11 F12 S-F1 F2 M-F1 Up Down Left Right Home End PPage NPage IC DC \
             C-Left C-Right C-Home C-End C-PPage C-NPage Tab BTab Enter BSpace M-x M-l M-1 \
             C-c C-s C-q C-z; do
    tm send-keys "$key"
  done
  wait_until "--check summary ($term)" grep -q "keys arrived wrong" "$work/log" || { fail "$term: no summary"; continue; }
  grep -qx "1 of [0-9]* keys arrived wrong" "$work/log" || fail "$term: --check summary: $(tail -1 "$work/log")"
  grep -q "WRONG: Ctrl-F1 expected code 222 extended, got .*F2" "$work/log" ||
    fail "$term: the wrong key is not named: $(grep WRONG "$work/log")"
  tm send-keys q
  check_given_back "$term --check end" 1
done
"$zrkeys" --help | grep -q -- "--check" || fail "zrkeys --help does not explain --check"

# --- a framed window: glyphs and colours --------------------------------
start tmux-256color 25 "$frame"
wait_until "frame drawn" pane_has "Frame" || fail "frame not drawn"
text=$(tm capture-pane -p)
sed -n 5p <<<"$text" | grep -qF "░░░░░░░░░╔═══════════ Frame ═══════════╗░░░" || fail "frame top row: $(sed -n 5p <<<"$text")"
sed -n 12p <<<"$text" | grep -qF "╚═════════════════════════════╝" || fail "frame bottom row"
[[ $(sed -n 25p <<<"$text") == *Z ]] || fail "bottom-right cell: the screen scrolled or lost it"
escapes=$(tm capture-pane -e -p)
# Bright white on blue for the frame (blue is ANSI 4: red and blue swapped),
# yellow for the title, dark grey on black for the shadow.
sed -n 5p <<<"$escapes" | grep -qF $'\e[97m\e[44m╔' || fail "frame colours: $(sed -n 5p <<<"$escapes" | cat -v | cut -c1-200)"
sed -n 5p <<<"$escapes" | grep -qF $'\e[93m Frame ' || fail "title colour"
sed -n 6p <<<"$escapes" | grep -qF $'║\e[90m\e[40m░' || fail "shadow colour"
sed -n 20p <<<"$escapes" | grep -qF $'\e[30mA\e[34mB\e[32mC\e[36mD\e[31mE\e[35mF\e[33mG\e[37mH\e[90mI\e[94mJ' ||
  fail "foreground colours: $(sed -n 20p <<<"$escapes" | cat -v | cut -c1-200)"
sed -n 21p <<<"$escapes" | grep -qF $'\e[97m0\e[44m1\e[42m2\e[46m3\e[41m4\e[45m5\e[43m6\e[47m7' || fail "background colours"
tm send-keys q
check_given_back "frame normal end" 0

# --- too small, then resized ---------------------------------------------
start tmux-256color 24 "$frame"
wait_until "too-small notice" pane_has "Please make the terminal at least 80 columns by 25 lines" ||
  fail "no notice in a 24-line terminal"
tm resize-window -x 80 -y 25
wait_until "redrawn after resize" pane_has "Frame" || fail "not redrawn after the resize"
pane_lacks "Please make the terminal" || fail "notice left after the resize"
tm send-keys q
check_given_back "resized normal end" 0

# --- signals --------------------------------------------------------------
for signal in TERM HUP; do
  start tmux-256color 25 "$zrkeys"
  wait_until "zrkeys title (SIG$signal)" pane_has "zrkeys: press keys" || { fail "SIG$signal: no start"; continue; }
  tm send-keys a b c  # unread input must not reach the shell
  kill "-$signal" "$(cat "$work/pid")"
  case $signal in TERM) code=143 ;; HUP) code=129 ;; esac
  check_given_back "SIG$signal" "$code"
  pane_lacks "zrkeys: press keys" || fail "SIG$signal: zrkeys screen left in the pane"
done

# --- a fatal end through the record store's fatal report ----------------
mkdir -p "$work/data"
start tmux-256color 25 "$fatal" "$work/data"
wait_until "fatal: window drawn" pane_has "Press r to read past the end" || fail "fatal: program did not start"
# The window comes from the window layer: single frame and centred title in
# yellow on blue, the inside bright white on blue, the shadow dark grey.
text=$(tm capture-pane -p)
bar=$(printf '─%.0s' {1..14})
[[ $(sed -n 7p <<<"$text") == "                  ┌${bar} Catalogue ${bar}─┐"* ]] ||
  fail "window top row: $(sed -n 7p <<<"$text")"
[[ $(sed -n 13p <<<"$text") == "                  └$(printf '─%.0s' {1..40})┘"* ]] ||
  fail "window bottom row: $(sed -n 13p <<<"$text")"
escapes=$(tm capture-pane -e -p)
sed -n 7p <<<"$escapes" | grep -qF $'\e[93m\e[44m┌' || fail "window frame colours: $(sed -n 7p <<<"$escapes" | cat -v | cut -c1-120)"
sed -n 9p <<<"$escapes" | grep -qF $'│\e[97m  Press r' || fail "window text colour: $(sed -n 9p <<<"$escapes" | cat -v | cut -c1-160)"
sed -n 9p <<<"$escapes" | grep -qF $'│\e[90m\e[40m ' || fail "window shadow colour at the right"
sed -n 14p <<<"$escapes" | grep -qF $'\e[90m'"$(printf ' %.0s' {1..42})" || fail "window shadow row: $(sed -n 14p <<<"$escapes" | cat -v)"
tm send-keys r
wait_until "fatal screen" pane_has "Database I/O Fatal Error" || fail "fatal: no fatal screen"
pane_has "Press Any Key to Continue" || fail "fatal: no key prompt on the fatal screen"
tm send-keys x
check_given_back "fatal end" 0
pane_lacks "Database I/O Fatal Error" || fail "fatal: fatal screen left in the pane"
[[ -s "$work/data/ZRIOERR.OR" ]] || fail "fatal: no report file"
[[ -s "$work/data/KEEPSK1.DAT" ]] || fail "fatal: data file not closed with its status record"

e2e_finish "all terminal checks passed"
