# The helpers of every whole-program test in this folder. A script sets its
# options (set -u, or set -euo pipefail for the tmux ones) and the programs
# it uses, then sources this file and makes its work directory:
#
#   ks=$1 zrdump=$2 csv=$3
#   source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
#   e2e_workdir keepsake_e2e
#   ...
#   e2e_finish "all keepsake cases passed"
#
# Nothing here sleeps but wait_until, which polls a terminal. Helpers that
# check something count a failure in failures (through fail) and go on;
# none of them exits. Helpers that only read print what they read and fail
# nothing. Variables the helpers read, set by the script when it uses them:
#   csv, zrdump    the keepsake-csv and zrdump programs
#   case_suffix    added to a case's folder name ("$work/NAME$case_suffix")
#   case_data      a case's data directory inside its folder (empty: the
#                  folder itself)
#   fail_note      added to every FAIL line and to the summary (a seed)
#   snap_file      the snapshot file read (default $dir/snap), e.g. set for
#                  one call: snap_file=$dir/snap.2 expect_snap edit "..."
#
# --- The run and its cases
# e2e_workdir NAME [PARENT]
#     Makes the work directory NAME.XXXXXX in PARENT (default TMPDIR or
#     /tmp), sets work to it and removes it at exit, unless KEEP_WORK is
#     set (then its path is printed). Exits 1 if it cannot be made.
# e2e_on_exit COMMAND
#     Runs COMMAND (a shell text) at exit before the work directory goes,
#     in the order given; its output and failure are ignored.
# fail TEXT...
#     Prints "FAIL [case] (note): TEXT" (the case when case_name is set,
#     the note when fail_note is) and counts a failure.
# fail_in LABEL TEXT...
#     fail with LABEL as the case.
# expect_eq WHAT ACTUAL EXPECTED
#     Fails "WHAT: expected 'EXPECTED', got 'ACTUAL'" unless both are equal.
# expect_rc N [WHAT]
#     Fails unless rc (the last console run) is N, with its standard error.
# new_case NAME [DIR]
#     Starts case NAME: case_name=NAME; dir, the case's folder (DIR, or
#     $work/NAME$case_suffix), made new (one that exists already fails);
#     data, its data directory ($dir/$case_data, made too, or $dir).
# e2e_finish PASSED_TEXT
#     Exits 1 after "N failure(s)" when a failure was counted; else prints
#     PASSED_TEXT and exits 0.
#
# --- The catalogue (csv and zrdump)
# csv_header
#     The import's header of all ten fields (a variable).
# seed [HEADER]
#     Imports the CSV rows read from standard input, under HEADER (default
#     csv_header), into $data; the file is $dir/seed.csv. Fails "seeding"
#     with the import's output if the import fails.
# export_csv [DIR [OPTION...]]
#     Prints the export of DIR (default $data) with its header, carriage
#     returns removed; its standard error goes to $dir/export.err (or
#     $work/export.err outside a case). Fails nothing.
# items [DIR [OPTION...]]
#     export_csv without the header line.
# records KIND
#     Prints how many records of $data's data file zrdump --data shows as
#     KIND: "in use", "memo record" or "deleted".
# zrdump_check ARG...
#     Runs zrdump --check ARG...; fails with the first lines of its report
#     unless it finds the files clean.
# check_clean [DIR [INDEX1 INDEX2]]
#     zrdump_check on the catalogue in DIR (default $data): KEEPSK1.DAT with
#     index files INDEX1 and INDEX2 (default KEEPSK1.K1 and KEEPSK1.K2).
#
# grouped N
#     Prints the whole number N with a comma between groups of three digits.
#
# --- The headless console (docs/KEYSCRIPT.md)
# console [-C CWD] [-n NAME] [-b] KEYS [VAR=VALUE...] PROGRAM [ARG...]
#     Writes the key script KEYS to $dir/keys, removes $dir/snap and runs
#     PROGRAM ARG... from CWD (default $dir) on the headless console: the
#     virtual clock at 2024-05-01 09:00, LC_ALL=C, settings in
#     $dir/settings, snapshots to $dir/snap, output to $dir/out and
#     $dir/err; the VAR=VALUE words are added to (or override) that
#     environment. With -n NAME every one of those files is named FILE.NAME
#     ($dir/keys.NAME, ...). Sets rc to the exit code; with -b it starts the
#     program in the background and sets console_pid instead. Fails nothing.
# quit
#     The keys that leave a program through Alt-X and its question (a
#     variable).
# snap LABEL
#     Prints the text rows of snapshot LABEL.
# snap_block LABEL
#     Prints the whole of snapshot LABEL but its header line: text,
#     attributes and the picture line.
# snap_row LABEL N / snap_trimmed LABEL N
#     Prints row N of snapshot LABEL as on the screen / without trailing
#     blanks.
# snap_attr LABEL ROW COLUMN
#     Prints the attribute (two hexadecimal digits) of a cell.
# snap_cursor LABEL
#     Prints the cursor of snapshot LABEL as "COLUMN,ROW SHAPE".
# snap_image LABEL
#     Prints the picture line of snapshot LABEL ("NAME at ..."), if any.
# expect_snap LABEL TEXT / reject_snap LABEL TEXT
#     Fails unless / if snapshot LABEL shows TEXT.
# columns FROM COUNT / columns_trimmed FROM COUNT
#     Filters: characters FROM to FROM + COUNT - 1 of each line (characters,
#     not bytes) / the same without trailing blanks.
# chars
#     Filter: the length of each line in characters.
# form_type LABEL / form_description LABEL
#     Prints the data-entry form's TYPE_OF_ITEM / DESCRIPTION value in
#     snapshot LABEL (rows 5 and 6 from column 20), without trailing blanks.
#
# --- A real terminal (tmux)
# tmux_server NAME
#     Names the test's own tmux server (socket zr-NAME-e2e-PID), killed at
#     exit.
# tm ARG...
#     tmux on that server, without the user's configuration.
# wait_until WHAT COMMAND...
#     Polls COMMAND until it succeeds, for up to 20 s; on a time-out prints
#     what was awaited and the pane, and returns 1 (fails nothing).
# pane_has TEXT / pane_lacks TEXT
#     True when the pane shows / does not show TEXT.
# keys KEY...
#     tmux send-keys to the pane.
# tmux_program [-C CWD] FOLDER [VAR=VALUE...] PROGRAM [ARG...]
#     Starts a fresh server with one 80 x 25 pane (TERM=tmux-256color) that
#     runs PROGRAM ARG... from CWD (default FOLDER) with the VAR=VALUE
#     words in its environment; its pid goes to FOLDER/pid, its end to
#     FOLDER/status ("status=N"), then the pane shows SHELL-IS-BACK.
# tmux_quit FOLDER [QUESTION]
#     Alt-X, the quit question (default "Quit Database") answered y, Enter;
#     fails unless the question comes, the pane shows SHELL-IS-BACK and
#     FOLDER/status is "status=0".

failures=0
case_name=${case_name:-}
dir=""
data=""
rc=0
case_suffix=${case_suffix:-}
case_data=${case_data:-}
fail_note=${fail_note:-}
_e2e_made=""
_e2e_exit_hooks=()

# --- The run and its cases

e2e_workdir() {
  local parent=${2:-${TMPDIR:-/tmp}}
  work=$(mktemp -d "$parent/$1.XXXXXX") || { echo "FAIL: no work directory in $parent"; exit 1; }
  _e2e_made=$work
  trap _e2e_cleanup EXIT
}

e2e_on_exit() { _e2e_exit_hooks+=("$1"); }

_e2e_cleanup() {
  local hook
  for hook in "${_e2e_exit_hooks[@]}"; do
    eval "$hook" >/dev/null 2>&1 || true
  done
  [[ -n $_e2e_made ]] || return 0
  if [[ -n ${KEEP_WORK:-} ]]; then
    echo "work directory kept: $_e2e_made"
    return 0
  fi
  # A case may leave folders without write permission behind.
  chmod -R u+rwX "$_e2e_made" 2>/dev/null || true
  rm -rf "$_e2e_made"
}

fail() {
  echo "FAIL${case_name:+ [$case_name]}${fail_note:+ ($fail_note)}: $*"
  failures=$((failures + 1))
}

fail_in() {
  local case_name=$1
  shift
  fail "$@"
}

expect_eq() { [[ "$2" == "$3" ]] || fail "$1: expected '$3', got '$2'"; }

expect_rc() {
  [[ $rc -eq $1 ]] || fail "${2:+$2: }exit code $rc, expected $1: $(cat "$dir/err" 2>/dev/null)"
}

new_case() {
  case_name=$1
  dir=${2:-$work/$1$case_suffix}
  [[ ! -e $dir ]] || fail "the case's folder exists already: $dir"
  mkdir -p "$dir"
  data=$dir${case_data:+/$case_data}
  mkdir -p "$data"
}

e2e_finish() {
  if ((failures > 0)); then
    local hint="; KEEP_WORK=1 keeps the work directory"
    [[ -z ${KEEP_WORK:-} ]] || hint=""
    echo "$failures failure(s)${fail_note:+ ($fail_note)}$hint"
    exit 1
  fi
  echo "$1"
  exit 0
}

# --- The catalogue

csv_header="TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,DATE_PURCHASED,ORIGINAL_COST,MEMO"

seed() {
  { echo "${1:-$csv_header}"; cat; } >"$dir/seed.csv"
  "$csv" import "$data" "$dir/seed.csv" >"$dir/seed.out" 2>&1 || fail "seeding: $(cat "$dir/seed.out")"
}

export_csv() {
  local from=${1:-$data}
  "$csv" export "$from" "${@:2}" 2>"${dir:-$work}/export.err" | tr -d '\r'
}

items() { export_csv "$@" | tail -n +2; }

records() { "$zrdump" --data "$data/KEEPSK1.DAT" | grep -c "($1[,)]"; }

zrdump_check() {
  local report=${dir:-$work}/check
  "$zrdump" --check "$@" >"$report" 2>&1 || fail "zrdump --check: $(head -10 "$report")"
}

check_clean() {
  local at=${1:-$data}
  zrdump_check "$at/KEEPSK1.DAT" "$at/${2:-KEEPSK1.K1}" 173 "$at/${3:-KEEPSK1.K2}" 132
}

grouped() { printf '%s' "$1" | perl -pe '1 while s/^(-?\d+)(\d{3})/$1,$2/'; }

# --- The headless console

quit='<Alt-X>y<Enter>'

console() {
  local cwd=$dir name="" background=""
  while :; do
    case $1 in
      -C) cwd=$2; shift 2 ;;
      -n) name=.$2; shift 2 ;;
      -b) background=1; shift ;;
      *) break ;;
    esac
  done
  printf '%s' "$1" >"$dir/keys$name"
  shift
  rm -f "$dir/snap$name"
  local launch=(env ZR_CONSOLE=headless ZR_KEYS="$dir/keys$name" ZR_SNAPSHOT="$dir/snap$name"
    ZR_CLOCK=virtual ZR_DATE=2024-05-01T09:00:00 ZRSETTINGS="$dir/settings$name" LC_ALL=C "$@")
  if [[ -n $background ]]; then
    (cd "$cwd" && exec "${launch[@]}" >"$dir/out$name" 2>"$dir/err$name") &
    console_pid=$!
    return 0
  fi
  rc=0
  (cd "$cwd" && exec "${launch[@]}" >"$dir/out$name" 2>"$dir/err$name") || rc=$?
}

snap() {
  awk -v l="--- snapshot $1 " 'index($0, l) == 1 { on = 1; next } /^--- / { on = 0 } on' \
    "${snap_file:-$dir/snap}" 2>/dev/null
}

snap_block() {
  awk -v l="--- snapshot $1 " 'index($0, l) == 1 { on = 1; next } /^--- snapshot / { on = 0 } on' \
    "${snap_file:-$dir/snap}" 2>/dev/null
}

snap_row() { snap "$1" | sed -n "${2}p"; }
snap_trimmed() { snap_row "$1" "$2" | sed 's/ *$//'; }

snap_attr() {
  awk -v l="--- snapshot $1 " -v r="$2" -v c="$3" '
    index($0, l) == 1 { on = 1; n = 0; next }
    on && /^--- attributes/ { attrs = 1; next }
    /^--- / { on = 0; attrs = 0 }
    on && attrs && ++n == r { print substr($0, (c - 1) * 2 + 1, 2) }' "${snap_file:-$dir/snap}" 2>/dev/null
}

snap_cursor() {
  grep -F -- "--- snapshot $1 " "${snap_file:-$dir/snap}" 2>/dev/null |
    sed -n 's/.* cursor=\([0-9]*,[0-9]*\) \(.*\)$/\1 \2/p'
}

snap_image() { snap_block "$1" | sed -n 's/^--- image //p'; }

_snap_name() { printf "'%s'%s" "$1" "${snap_file:+ (${snap_file##*/})}"; }
expect_snap() { snap "$1" | grep -qF -- "$2" || fail "snapshot $(_snap_name "$1") lacks '$2'"; }
reject_snap() { ! snap "$1" | grep -qF -- "$2" || fail "snapshot $(_snap_name "$1") shows '$2'"; }

columns() { perl -CSD -ne 'chomp; print substr($_, '"$1"' - 1, '"$2"') // "", "\n"'; }
columns_trimmed() {
  perl -CSD -ne 'chomp; my $t = substr($_, '"$1"' - 1, '"$2"') // ""; $t =~ s/ +$//; print "$t\n"'
}
chars() { perl -CSD -ne 'chomp; print length($_), "\n"'; }

form_type() { snap_row "$1" 5 | columns_trimmed 20 40; }
form_description() { snap_row "$1" 6 | columns_trimmed 20 40; }

# --- A real terminal (tmux)

tmux_server() {
  socket="zr-$1-e2e-$$"
  e2e_on_exit "tm kill-server"
}

tm() { tmux -L "$socket" -f /dev/null "$@"; }

wait_until() {
  local what=$1 i
  shift
  for ((i = 0; i < 800; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.025
  done
  echo "timed out waiting for: $what"
  tm capture-pane -p 2>/dev/null || true
  return 1
}

pane_has() { tm capture-pane -p | grep -qF -- "$1"; }
pane_lacks() { ! tm capture-pane -p | grep -qF -- "$1"; }
keys() { tm send-keys -t main "$@"; }

tmux_program() {
  local cwd=""
  if [[ $1 == -C ]]; then
    cwd=$2
    shift 2
  fi
  local folder=$1
  shift
  local words
  words=$(printf '%q ' "$@")
  cat >"$folder/run.sh" <<SCRIPT
cd $(printf '%q' "${cwd:-$folder}")
( echo \$BASHPID >$(printf '%q' "$folder/pid"); exec env $words)
echo "status=\$?" >$(printf '%q' "$folder/status")
echo SHELL-IS-BACK
sleep 30
SCRIPT
  rm -f "$folder/status" "$folder/pid"
  tm kill-server 2>/dev/null || true
  tm new-session -d -s main -x 80 -y 25 "TERM=tmux-256color bash $(printf '%q' "$folder/run.sh")"
  tm set -g escape-time 0 >/dev/null 2>&1 || true
}

tmux_quit() {
  keys M-x
  wait_until "the quit question" pane_has "${2:-Quit Database}" || fail "no quit question"
  keys y Enter
  wait_until "the shell again" pane_has "SHELL-IS-BACK" || fail "the program did not end"
  grep -qx "status=0" "$1/status" 2>/dev/null || fail "exit status: $(cat "$1/status" 2>/dev/null)"
}
