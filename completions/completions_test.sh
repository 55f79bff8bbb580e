#!/usr/bin/env bash
# The bash completions of the command-line tools, run through bash-completion
# as an interactive shell would: each case is a command line (the word at
# hand last, "" for a new word) and the sorted words offered for it.
#
# usage: completions_test.sh COMPLETIONS_DIR
set -uo pipefail
here=$1
loader=/usr/share/bash-completion/bash_completion
if [[ ! -r $loader ]]; then
  echo "bash-completion is not installed ($loader)" >&2
  exit 1
fi
# bash_completion reads unset variables and returns non-zero on the way.
set +u
# shellcheck disable=SC1090
source "$loader"
for f in "$here"/keepsake-csv "$here"/keepsake-stats "$here"/keepsake-find "$here"/zrdump \
  "$here"/zrc "$here"/qx-passwd "$here"/keepsake-html "$here"/keepsake-photos; do
  # shellcheck disable=SC1090
  source "$f"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Sammlung ü/alt" "$work/zweite"
mkdir -p "$work/zweite/Fotos"
touch "$work/zweite/Uhr von vorne.JPG" "$work/zweite/Truhe.png" "$work/zweite/Liste.txt"
touch "$work/items.csv" "$work/notes.txt" "$work/KEEPSK1.DAT"
cd "$work" || exit 1

failures=0
# check EXPECTED WORD...   the last WORD is the one being completed
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "$1" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  if [[ -z $function ]]; then
    echo "FAIL: no completion for $1" >&2
    ((failures++))
    return
  fi
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$*] offered [$got], expected [$expected]" >&2
    ((failures++))
  fi
}

check '--help|--version|export|import' keepsake-csv ''
check 'export' keepsake-csv ex
check 'Sammlung ü|zweite' keepsake-csv import ''            # DATADIR: directories only
check 'Sammlung ü|items.csv|zweite' keepsake-csv import 'Sammlung ü' ''  # FILE: CSV files
check 'KEEPSK1.DAT|Sammlung ü|items.csv|notes.txt|zweite' keepsake-csv export d ''
check 'maker|type' keepsake-csv export d --by ''
check 'Sammlung ü|zweite' keepsake-stats ''                 # DATADIR: directories only
check 'decade|maker|type' keepsake-stats d --by ''
check 'csv|json|text' keepsake-stats d --format ''
check '--by|--format|--help|--version' keepsake-stats d -
check '' keepsake-stats d ''
check 'Sammlung ü|zweite' keepsake-find ''
check '' keepsake-find d ''                                 # the words are the user's
check 'zweite' keepsake-csv export --by maker z
check '--dry-run|--skip-bad' keepsake-csv import d --
check '--by' keepsake-csv export d --
check '' keepsake-csv import d f.csv ''

check '--check|--data|--help|--index|--version' zrdump --
check 'KEEPSK1.DAT' zrdump K
check '--unique' zrdump --check --
check '132|173' zrdump --check KEEPSK1.DAT KEEPSK1.K1 ''
check 'KEEPSK1.DAT' zrdump --check KEEPSK1.DAT KEEPSK1.K1 173 K
check '' zrdump KEEPSK1.DAT ''

check '--decompile|--help|--version|-o' zrc -
check 'items.csv' zrc --decompile i
check 'manual|menu|printer|screen' zrc --decompile f --kind ''
check '-o' zrc notes.txt -
check 'notes.txt' zrc notes.txt -o n

check '--help|--system|--version|add|master' qx-passwd ''
check 'add' qx-passwd --system KEEPSAKE a
check '0|1|2|3|4|5|6|7|8|9' qx-passwd add ANNA ''
check '' qx-passwd --system ''
check '' qx-passwd master ''

check '--help|--jobs|--title|--version' keepsake-html -
check 'Sammlung ü|zweite' keepsake-html ''                  # DATADIR: directories only
check 'Sammlung ü|zweite' keepsake-html d ''                # OUTDIR: directories only
check '' keepsake-html d out ''
check '' keepsake-html d --title ''                         # the title is the user's
check 'Sammlung ü|zweite' keepsake-html --title 'Meine Uhren' ''
check '1|2|4|8' keepsake-html d out --jobs ''
check 'Sammlung ü/alt' keepsake-html 'Sammlung ü/'

check '--help|--version|add|list' keepsake-photos ''
check 'Sammlung ü|zweite' keepsake-photos add ''
check '--find' keepsake-photos list d ''
check '' keepsake-photos add d --find ''                    # the words are the user's
check 'zweite/Fotos|zweite/Truhe.png|zweite/Uhr von vorne.JPG' \
  keepsake-photos add d --find clock zweite/                 # FILE: photos
check 'zweite/Fotos|zweite/Truhe.png|zweite/Uhr von vorne.JPG' \
  keepsake-photos add d --find clock a.jpg zweite/
check '' keepsake-photos list d --find clock ''

if ((failures > 0)); then
  echo "$failures completion case(s) failed" >&2
  exit 1
fi
echo "completions: all cases passed"
