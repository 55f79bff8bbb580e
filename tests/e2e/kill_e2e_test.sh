#!/usr/bin/env bash
# Kill tests: the importer and the recovery program killed (SIGKILL, as by
# kill -9) at random moments, the replacement of the files among them. The
# moment is picked through the programs' kill points (ZR_KILL_AT_STEP; a
# first run with ZR_STEP_LOG lists them), so no test waits in real time.
# After each kill the next program (an export) must open either the old or
# the new catalogue, complete, and say when it finished a replacement.
# The random seed is printed; KILL_SEED=n repeats a run, KILLS=n sets the
# number of kills of each program.
#
# usage: kill_e2e_test.sh SALVO ZRDUMP KEEPSAKE_CSV
set -u
salvo=$1 zrdump=$2 csv=$3
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir kill_e2e
top=$work
seed=${KILL_SEED:-$(( $(date +%s) % 100000 ))}
kills=${KILLS:-32}
echo "kill seed: $seed (KILL_SEED=$seed repeats this run)"
RANDOM=$seed
fail_note="kill seed $seed"
rows() {  # $1 items with a prefix $2, some with memos of several records
  local i
  echo "$csv_header"
  for ((i = 1; i <= $1; i++)); do
    if ((i % 3 == 0)); then
      printf '%s%04d,Item number %d of the catalogue,MAKER %d,19%02d,,GOOD,%d,,%d,"%s"\n' \
        "$2" "$i" "$i" $((i % 17)) $((i % 100)) "$i" $((i / 2)) \
        "$(printf 'memo line %d of item %d. ' $(seq 1 30) "$i" | cut -c1-600)"
    else
      printf '%s%04d,Item number %d,MAKER %d,19%02d,,FAIR,%d,,%d,\n' \
        "$2" "$i" "$i" $((i % 17)) $((i % 100)) "$i" $((i / 2))
    fi
  done
}
files_of() { cat "$1/KEEPSK1.DAT" "$1/KEEPSK1.K1" "$1/KEEPSK1.K2" | md5sum | cut -d' ' -f1; }

# The catalogue before: 120 items, a third of them with memos of three
# records; the import adds 100 more, the recovery purges and rebuilds.
base=$top/base
mkdir -p "$base"
rows 120 A >"$top/first.csv"
rows 100 B >"$top/second.csv"
"$csv" import "$base" "$top/first.csv" >"$top/seed.out" 2>&1 || fail_in seed "$(cat "$top/seed.out")"
"$csv" export "$base" >"$top/old.csv" 2>/dev/null || fail_in seed "export"
old=$(files_of "$base")

# Picks a step: one in three among the replacement's own steps.
pick() {  # step log
  local total replace
  if [[ ! -s $1 ]]; then
    echo "FAIL: no kill points were logged ($1): is this a test build?" >&2
    exit 1
  fi
  total=$(wc -l <"$1")
  replace=$(grep -c 'replacement:' "$1")
  if ((replace > 0 && RANDOM % 3 == 0)); then
    grep -n 'replacement:' "$1" | sed -n "$((RANDOM % replace + 1))p" | cut -d: -f1
  else
    echo $((RANDOM % total + 1))
  fi
}
# The step log of a run, and the catalogue it makes, without a kill.
learn() {  # name command...
  local name=$1
  shift
  rm -rf "$top/$name"
  cp -a "$base" "$top/$name"
  (cd "$top/$name" && ZR_STEP_LOG="$top/$name.steps" "$@" >"$top/$name.out" 2>&1) ||
    fail_in "$name" "the run without a kill failed: $(tail -3 "$top/$name.out")"
}
# After a kill: the next program opens the old or the new catalogue whole.
judge() {  # label dir step-name new-digest new-export
  local case_name=$1 dir=$2 step=$3 new=$4 new_export=$5
  # A writer killed while it held the catalogue leaves its lock file, which
  # makes the next program say the catalogue was not closed properly and
  # send the user to the recovery program: a check of its own. It is taken
  # away here so that what the next program finds of the files themselves
  # is tested alone.
  rm -f "$dir/KEEPSK1.LCK"
  "$csv" export "$dir" >"$dir/after.csv" 2>"$dir/after.err" ||
    { fail "export after the kill: $(cat "$dir/after.err")"; return; }
  local now
  now=$(files_of "$dir")
  if [[ $now == "$old" ]]; then
    cmp -s "$dir/after.csv" "$top/old.csv" || fail "old files, other items"
  elif [[ $now == "$new" ]]; then
    cmp -s "$dir/after.csv" "$new_export" || fail "new files, other items"
  else
    fail "a mix of old and new files (killed at: $step)"
  fi
  if grep -q "finished an interrupted replacement" "$dir/after.err"; then
    [[ $now == "$new" ]] || fail "said finished, but the files are not the new ones"
  fi
  case $step in
    "replacement: decided"|"replacement: file renamed")
      grep -q "finished an interrupted replacement" "$dir/after.err" ||
        fail "killed after the decision, nothing said: $(cat "$dir/after.err")" ;;
  esac
  check_clean "$dir"
}

# --- The importer.
learn import_full "$csv" import . "$top/second.csv"
new_import=$(files_of "$top/import_full")
"$csv" export "$top/import_full" >"$top/new_import.csv" 2>/dev/null
for ((n = 1; n <= kills; n++)); do
  k=$(pick "$top/import_full.steps")
  step=$(sed -n "${k}p" "$top/import_full.steps" | cut -d' ' -f2-)
  d=$top/import_kill
  rm -rf "$d"
  cp -a "$base" "$d"
  (cd "$d" && ZR_KILL_AT_STEP=$k exec "$csv" import . "$top/second.csv" >"$d/run.out" 2>&1)
  code=$?
  [[ $code -eq 137 ]] || fail_in "import kill $n" "step $k ($step): exit code $code, not killed"
  echo "import killed at step $k ($step)"
  judge "import kill $n at step $k ($step)" "$d" "$step" "$new_import" "$top/new_import.csv"
  # The next import cleans up and completes (checked after every third kill,
  # to keep the test short).
  ((n % 3 == 0)) || continue
  (cd "$d" && "$csv" import . "$top/second.csv" >"$d/again.out" 2>&1) ||
    fail_in "import kill $n" "the next import failed: $(cat "$d/again.out")"
  [[ -z $(ls -A "$d" | grep -e '\.import' -e 'ZRREPL') ]] || fail_in "import kill $n" "work files left"
done

# --- The recovery program, purging (keys: F10, then any key at the end).
salvo_keys="<F10><wait 1s><Enter>"
# A run after a kill may first show a notice box or two (leftovers removed):
# Enter dismisses each, and is ignored by the selection when there is none.
salvo_keys_after="<Enter><Enter><F10><wait 1s><Enter>"
run_salvo() {  # dir keys [env...]: rc holds the exit code, dir/err the messages
  local dir=$1 keys=$2
  shift 2
  console "$keys" "$@" "$salvo" "$dir/"
}
rm -rf "$top/salvo_full"
cp -a "$base" "$top/salvo_full"
run_salvo "$top/salvo_full" "$salvo_keys" ZR_STEP_LOG="$top/salvo_full.steps"
((rc == 0)) || fail_in salvo "the run without a kill failed: $(tail -3 "$top/salvo_full/err")"
new_salvo=$(files_of "$top/salvo_full")
"$csv" export "$top/salvo_full" >"$top/new_salvo.csv" 2>/dev/null
cmp -s "$top/new_salvo.csv" "$top/old.csv" || fail_in salvo "the recovery changed the items"
for ((n = 1; n <= kills; n++)); do
  k=$(pick "$top/salvo_full.steps")
  step=$(sed -n "${k}p" "$top/salvo_full.steps" | cut -d' ' -f2-)
  d=$top/salvo_kill
  rm -rf "$d"
  cp -a "$base" "$d"
  run_salvo "$d" "$salvo_keys" ZR_KILL_AT_STEP=$k
  code=$rc
  [[ $code -eq 137 ]] || fail_in "salvo kill $n" "step $k ($step): exit code $code, not killed"
  echo "salvo killed at step $k ($step)"
  judge "salvo kill $n at step $k ($step)" "$d" "$step" "$new_salvo" "$top/new_salvo.csv"
  # The next recovery removes what was left and completes (every third).
  ((n % 3 == 0)) || continue
  run_salvo "$d" "$salvo_keys_after"
  ((rc == 0)) || fail_in "salvo kill $n" "the next recovery failed: $(tail -3 "$d/err")"
  [[ -z $(ls -A "$d" | grep -e '^SALVO\.' -e 'ZRREPL') ]] || fail_in "salvo kill $n" "work files left"
  [[ $(files_of "$d") == "$new_salvo" ]] || fail_in "salvo kill $n" "the next recovery made other files"
done

e2e_finish "all kill cases passed ($kills kills of each program, seed $seed)"
