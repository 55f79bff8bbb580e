#!/usr/bin/env bash
# Whole-program tests that nothing the operator confirmed is lost: the real
# keepsake binary on the headless console, driven by key scripts, with a
# virtual clock.
#   - an item whose every field is full (40-character texts, the largest
#     numbers, a full date, a memo of 136 lines) edited and accepted stays
#     byte for byte as it was;
#   - data files shorter than their status record are refused (failure 100)
#     and nothing is reported as added;
#   - a status record whose free chain names a record in use: nothing is
#     overwritten, the catalogue is marked for recovery;
#   - kill -9 at 30 random moments while items are added, edited and
#     deleted, and 10 kills between two writes (the crash seam): every
#     operation confirmed before the kill (its snapshot was written, which
#     happens only after the changes were made durable) is there with its
#     keys and memo after the offered index rebuild, no earlier item is lost
#     or changed, and zrdump --check is clean (but for a record a kill
#     between two writes left off the free chain, counted).
#
# usage: keepsake_trust_test.sh KEEPSAKE ZRDUMP KEEPSAKE_CSV [CRASH_CASES]
set -u
ks=$(realpath "$1") zrdump=$(realpath "$2") csv=$(realpath "$3") crash_cases=${4:-30}
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "keepsake trust ü"
seed_value=${ZR_TEST_SEED:-$$}
RANDOM=$seed_value
fail_note="seed $seed_value"
case_suffix=" – Sammlung"
# Runs keepsake in the case directory with the key script $1; sets rc.
run() { console "$1" "$ks" "$dir/"; }

# --- Every field full, edited and accepted: the records stay as they were.
new_case full_width
memo=""
for ((line = 1; line <= 136; line++)); do memo+=$(printf 'Line%03d-of-the-full-memo-text.' "$line"); done
seed <<CSV
$(printf 'T%.0s' {1..39})Z,$(printf 'd%.0s' {1..39})D,$(printf 'S%.0s' {1..39})Z,$(printf 'y%.0s' {1..39})Y,$(printf 'n%.0s' {1..39})N,$(printf 'c%.0s' {1..9})C,9999999999,12/31/1999,-999999999,$memo
CSV
cp "$dir/KEEPSK1.DAT" "$dir/before.dat"
# Enter through the nine fields, through the memo (Ctrl-PgDn), then F10.
run "RE<Enter*9><Ctrl-PgDn><F10><Esc><snapshot after>$quit"
expect_eq "exit code" "$rc" 0
cmp -s "$dir/KEEPSK1.DAT" "$dir/before.dat" ||
  fail "data file changed: $(cmp "$dir/KEEPSK1.DAT" "$dir/before.dat" 2>&1)"
check_clean
expect_snap after "$(printf 'T%.0s' {1..39})Z"

# --- Data files shorter than their status record: failure 100, nothing added.
for length in 20 200 254; do
  new_case "short_$length"
  { printf '\xff\xff\xff\xff'; head -c 12 /dev/zero; printf '\xff\x00\x00\x00'; head -c 300 /dev/zero; } |
    head -c "$length" >"$dir/KEEPSK1.DAT"
  for f in K1 K2; do : >"$dir/KEEPSK1.$f"; done
  { echo "$csv_header"; echo "COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,"; } >"$dir/one.csv"
  # (From the case directory: a report file goes there, not into the caller's.)
  (cd "$dir" && "$csv" import "$dir" "$dir/one.csv" >"$dir/import.out" 2>&1)
  import_rc=$?
  [[ $import_rc -ne 0 ]] || fail "import exit code 0"
  ! grep -q "items added" "$dir/import.out" || fail "import reports items added: $(cat "$dir/import.out")"
  expect_eq "data file length after import" "$(stat -c %s "$dir/KEEPSK1.DAT")" "$length"
  run "<snapshot fatal><Enter>"
  expect_snap fatal "Database I/O Fatal Error generated at   : 100"
  expect_snap fatal "Disk read error"
  expect_eq "data file length after keepsake" "$(stat -c %s "$dir/KEEPSK1.DAT")" "$length"
  grep -q "ERROR 100Disk read error" "$dir/ZRIOERR.OR" 2>/dev/null || fail "no report of 100"
done

# --- A status record whose free chain names an item in use (what an end
# without closing left before changes were made durable): the add goes at
# the end, nothing is overwritten, the box says once that the catalogue
# needs the recovery program, and the next start says so too.
new_case stale_chain
seed <<'CSV'
ANTIQUE,Oak blanket chest with iron hinges,UNKNOWN COUNTRY JOINER,c. 1780,,Good,950,,420,Bought at the estate sale
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,
CSV
# The chain head: record 1 (the first item), one deleted record.
printf '\x01\x00\x00\x00\x01\x00\x00\x00' | dd of="$dir/KEEPSK1.DAT" bs=1 seek=0 conv=notrunc status=none
run "RAVASE<Enter>Blue and white<F10><snapshot box><Esc><Esc>RACLOCK<F10><Esc>$quit"
expect_eq "exit code" "$rc" 0
expect_snap box "The catalogue needs the recovery program (salvo)"
grep -q "recovery=needed" "$dir/KEEPSK1.LCK" 2>/dev/null || fail "the catalogue is not marked for recovery"
# Export refuses a catalogue marked so; the records are read as they lie.
"$csv" export "$dir" >/dev/null 2>&1 && fail "export of a catalogue that needs recovery"
dump=$("$zrdump" --data "$dir/KEEPSK1.DAT")
expect_eq "records in use" "$(grep -c '(in use)' <<<"$dump")" 4
for text in "Oak blanket chest with iron hinges" "Bought at the estate sale" "Sovereign" \
  "Blue and white" "CLOCK"; do
  grep -qaF "$text" "$dir/KEEPSK1.DAT" || fail "'$text' is not in the data file"
done
run "<snapshot ask><Esc><Esc>$quit"
expect_snap ask "The catalogue needs the recovery program. Rebuild index (Y/N)?"

# --- kill -9 at random moments while items are added, edited and deleted.
# Operation j (1..24), in turns of four: add item Tj with a memo; edit it
# (NOTES); add item Tj; delete it again.
ops=24
op_keys() {
  local j=$1
  case $((j % 4)) in
    1 | 3) printf 'RAT%d<Enter>Item %d added<Enter>SOURCE %d<Down*7>memo of %d<F10><Esc>' "$j" "$j" "$j" "$j" ;;
    2) printf 'RE<Down*4><F5>edited %d<F10><Esc>' "$j" ;;
    0) printf 'RDY<Esc>' ;;
  esac
}
# The added items after the first k operations: TYPE|NOTES|MEMO, sorted.
model() {
  local k=$1 j
  for ((j = 1; j <= k; j++)); do
    case $((j % 4)) in
      1) if ((j + 1 <= k)); then echo "T$j|edited $((j + 1))|memo of $j"; else echo "T$j||memo of $j"; fi ;;
      3) ((j + 1 <= k)) || echo "T$j||memo of $j" ;;
    esac
  done | LC_ALL=C sort
}
# Of the items on standard input: the added ones, and the others.
added_items() { awk -F, '$1 ~ /^T[0-9]+$/ { print $1 "|" $5 "|" $10 }' | LC_ALL=C sort; }
seeded_items() { awk -F, '$1 !~ /^T[0-9]+$/ && $1 != "AFTER"'; }
crash_script=""
for ((j = 1; j <= ops; j++)); do crash_script+="$(op_keys "$j")<snapshot done-$j>"; done
crash_script+=$quit
confirmed_total=0
lost=0
kill_cases=0
# Every crash case starts from a copy of one seeded catalogue.
new_case crash_seed
seed <<'CSV'
ANTIQUE,Oak blanket chest with iron hinges,UNKNOWN COUNTRY JOINER,c. 1780,Original hinges,Good,950,04/12/1988,420,Bought at the estate sale
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,Gold
CLOCK,Bracket clock,TOMPION,1700,Ebony case,Fine,12000,,8000,Needs a key
STAMP,Penny black,,1840,,Used,0,01/02/2003,0,
CSV
seeded_before=$(items)
seed_dir=$dir
seed_crash_case() { cp "$seed_dir"/KEEPSK1.* "$dir/"; }
# After the kill: the operations confirmed (their snapshots were written)
# must all be there, the one in flight done or not, the earlier items as
# they were; the next session offers the rebuild and adds one more item.
verify_after_kill() {
  local done_ops actual
  kill_cases=$((kill_cases + 1))
  done_ops=$(grep -o -- '--- snapshot done-[0-9]*' "$dir/snap" 2>/dev/null | sed 's/.*done-//' | sort -n | tail -1)
  done_ops=${done_ops:-0}
  confirmed_total=$((confirmed_total + done_ops))
  # The next session: the offer (Enter: yes), the rebuild (the wait keeps
  # the next key from looking like one pressed to stop it; its end waits
  # for a key), then one more item.
  run "<snapshot ask><Enter><wait 1s><snapshot done><Enter><snapshot form>RAAFTER<Enter>after the kill<F10><Esc>$quit"
  expect_eq "exit code" "$rc" 0
  expect_snap ask "the catalogue was not closed properly"
  expect_snap done "Process Completed"
  expect_snap form "Item Record"
  # The offered rebuild also mends the data file's upkeep (a record a kill
  # left off the free chain between two writes), so the check is clean.
  check_clean
  [[ ! -e $dir/KEEPSK1.LCK ]] || fail "lock file left after a clean end"
  local all
  all=$(items)
  expect_eq "earlier items" "$(seeded_items <<<"$all")" "$seeded_before"
  grep -q '^AFTER,after the kill,' <<<"$all" || fail "the item added after the kill is missing"
  actual=$(added_items <<<"$all")
  if [[ "$actual" != "$(model "$done_ops")" && "$actual" != "$(model $((done_ops + 1)))" ]]; then
    fail "after $done_ops confirmed operations: got [$actual] want [$(model "$done_ops")]"
    lost=$((lost + 1))
  fi
}
for ((c = 1; c <= crash_cases; c++)); do
  new_case "crash_$c"
  seed_crash_case
  target=$((RANDOM % 20 + 1))
  console -b "$crash_script" "$ks" "$dir/"
  pid=$console_pid
  # The kill comes once the target operation was confirmed, at whatever
  # the program is doing by then.
  for ((i = 0; i < 4000; i++)); do
    grep -q -- "--- snapshot done-$target " "$dir/snap" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  killed=$?
  [[ $killed -eq 137 ]] || { fail "not killed (exit $killed): $(tail -2 "$dir/err")"; continue; }
  verify_after_kill
done
# Kills between two writes: the program ends itself just before a random
# write of record bytes (the file layer's crash seam).
for ((c = 1; c <= crash_cases / 3; c++)); do
  new_case "crash_byte_$c"
  seed_crash_case
  writes=$((RANDOM % 150 + 1))
  console "$crash_script" ZR_CRASH_AFTER_WRITES=$writes "$ks" "$dir/"
  killed=$rc
  [[ $killed -eq 137 ]] || { fail "not killed at write $writes (exit $killed)"; continue; }
  verify_after_kill
done
echo "crash test: cases $kill_cases, confirmed operations $confirmed_total, lost $lost"

e2e_finish "all keepsake trust tests passed"
