#!/usr/bin/env bash
# Whole-program tests of the photos of items: keepsake-photos linking files
# (long paths with spaces and UTF-8, words that find none, several or one
# item; links planted in PHOTOS, a full disk and a kill during add), the
# data-entry program's photo view on the headless console
# (stepping, a missing and a damaged file, Esc giving back the form byte for
# byte, the menu item and Alt-H), and the links read back through export.
#
# usage: photos_e2e_test.sh KEEPSAKE KEEPSAKE_CSV KEEPSAKE_PHOTOS SHARE_DIR
set -u
ks=$1 csv=$2 photos=$3 share=$4
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir photos_e2e
case_suffix=" Sammlung ü"
run() {
  console "$1" "$ks" "$dir/"
  expect_rc 0
}

# --- keepsake-photos: words that find none, several, one.
new_case link
seed "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,MEMO" <<'CSV'
CLOCK,Brass carriage clock,DROCOURT,Serviced 2019
CLOCK,Mantel clock,SMITHS,
COIN,Sovereign,ROYAL MINT,
CSV
far="$work/Urlaub Fotos/été 2024 ♥"
mkdir -p "$far"
cp "$share/photos/clock.png" "$far/Die Uhr von vorne, ganz nah fotografiert.png"
cp "$dir/KEEPSK1.DAT" "$dir/before.dat"
"$photos" add "$dir" --find "teapot" "$far/Die Uhr von vorne, ganz nah fotografiert.png" 2>"$dir/e1"
expect_eq "none found: exit" "$?" 1
grep -q 'finds no item; nothing changed' "$dir/e1" || fail "none found: $(cat "$dir/e1")"
"$photos" add "$dir" --find "clock" "$far/Die Uhr von vorne, ganz nah fotografiert.png" 2>"$dir/e2"
expect_eq "two found: exit" "$?" 1
grep -q 'finds 2 items' "$dir/e2" || fail "two found: $(cat "$dir/e2")"
grep -q 'CLOCK / Mantel clock' "$dir/e2" || fail "two found lists them: $(cat "$dir/e2")"
cmp -s "$dir/KEEPSK1.DAT" "$dir/before.dat" || fail "refusals changed the data file"
[[ ! -e $dir/PHOTOS ]] || fail "refusals made the photos folder"
"$photos" add "$dir" --find "clock drocourt" "$far/Die Uhr von vorne, ganz nah fotografiert.png" \
  "$share/photos/chest.png" 2>"$dir/e3"
expect_eq "one found: exit" "$?" 0
cmp -s "$dir/PHOTOS/Die_Uhr_von_vorne__.png" "$share/photos/clock.png" || fail "copy: $(ls "$dir/PHOTOS")"
items | grep -q '^CLOCK,Brass carriage clock,DROCOURT,.*"Serviced 2019$' || fail "memo: $(items)"
items | grep -qx 'Photo: Die_Uhr_von_vorne__.png' || fail "photo line: $(items)"
items | grep -qx 'Photo: chest.png",.*' || fail "second photo line: $(items)"
"$photos" list "$dir" --find "DROCOURT" >"$dir/list" || fail "list"
expect_eq "list" "$(cat "$dir/list")" "$dir/PHOTOS/Die_Uhr_von_vorne__.png
$dir/PHOTOS/chest.png"
# The words are matched as the word search matches them: any case, accents
# ignored, the memo included.
"$photos" list "$dir" --find "drôcourt SERVICED" >"$dir/list2" || fail "list by folded words"
cmp -s "$dir/list" "$dir/list2" || fail "folded words: $(cat "$dir/list2")"
"$photos" --help | grep -q 'usage: keepsake-photos add' || fail "--help"

# --- add copies safely: links planted in PHOTOS never followed, a full disk
# or a kill leaves the memo as it was and no half copy behind.
new_case safe
seed "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,MEMO" <<'CSV'
CLOCK,Brass carriage clock,DROCOURT,Serviced 2019
CSV
mkdir -p "$dir/PHOTOS" "$work/home"
echo 'the user shell settings' >"$work/home/.bashrc"
ln -s "$work/home/.bashrc" "$dir/PHOTOS/clock.png"
ln -s "$work/nowhere.png" "$dir/PHOTOS/chest.png"
"$photos" add "$dir" --find "drocourt" "$share/photos/clock.png" "$share/photos/chest.png" 2>"$dir/e1" ||
  fail "add beside planted links: $(cat "$dir/e1")"
expect_eq ".bashrc" "$(cat "$work/home/.bashrc")" 'the user shell settings'
[[ -L $dir/PHOTOS/clock.png && ! -e $work/nowhere.png ]] || fail "a planted link was written through"
cmp -s "$dir/PHOTOS/clock-2.png" "$share/photos/clock.png" || fail "copy beside a link: $(ls -a "$dir/PHOTOS")"
cmp -s "$dir/PHOTOS/chest-2.png" "$share/photos/chest.png" || fail "copy beside a dangling link"
expect_eq "PHOTOS" "$(ls -A "$dir/PHOTOS" | tr '\n' ' ')" "chest-2.png chest.png clock-2.png clock.png "
# A full disk at the second file: the first copy goes again, the memo stays.
items >"$dir/before.csv"
ls -A "$dir/PHOTOS" >"$dir/before.ls"
cp "$share/photos/robot.png" "$work/Roboter von hinten, ganz nah.png"
echo $(($(stat -c %s "$share/photos/sovereign.png") + 100)) >"$dir/room"
ZR_DISK_ROOM="$dir/room" "$photos" add "$dir" --find "drocourt" "$share/photos/sovereign.png" \
  "$work/Roboter von hinten, ganz nah.png" 2>"$dir/e2"
expect_eq "full disk: exit" "$?" 1
grep -q 'No space left on device; the item.s memo is unchanged' "$dir/e2" || fail "full disk: $(cat "$dir/e2")"
items | cmp -s - "$dir/before.csv" || fail "full disk: the memo changed"
ls -A "$dir/PHOTOS" | cmp -s - "$dir/before.ls" || fail "full disk: PHOTOS holds $(ls -A "$dir/PHOTOS")"
# Killed before the memo is written: the catalogue's files as they were, the
# copy whole, and the same add again takes that copy instead of another.
cat "$dir"/KEEPSK1.* | md5sum >"$dir/before.md5"
{ ZR_CRASH_AFTER_WRITES=1 "$photos" add "$dir" --find "drocourt" "$share/photos/sovereign.png"; } 2>/dev/null
expect_eq "killed: exit" "$?" 137
rm -f "$dir/KEEPSK1.LCK"  # the lock file of a killed writer: a check of its own
cat "$dir"/KEEPSK1.* | md5sum | cmp -s - "$dir/before.md5" || fail "killed: the catalogue changed"
cmp -s "$dir/PHOTOS/sovereign.png" "$share/photos/sovereign.png" || fail "killed: the copy is not whole"
"$photos" add "$dir" --find "drocourt" "$share/photos/sovereign.png" 2>"$dir/e3" || fail "after the kill: $(cat "$dir/e3")"
items | grep -qx 'Photo: sovereign.png",.*' || fail "after the kill: $(items)"
expect_eq "after the kill: PHOTOS" "$(ls -A "$dir/PHOTOS" | wc -l)" 5

# --- The photo view: stepping, a missing and a damaged file, Esc.
new_case view
type40=$(printf 'ANTIQUE%.0s' 1 2 3 4 5 6)
type40=${type40:0:40}  # values that fill both fields
desc40="Oak chest with iron hinges, dovetailed!!"
{
  printf '%s,"%s","Photo: gone.jpg\nPhoto: bad.png",%s;%s\n' "$type40" "$desc40" \
    "$share/photos/clock.png" "$share/photos/chest.png"
  echo "ZEBRA,Last item,,"
} | seed "TYPE_OF_ITEM,DESCRIPTION,MEMO,PHOTOS"
echo "not a picture" >"$dir/PHOTOS/bad.png"
run "<snapshot form><Alt-H><snapshot p1><Right><snapshot p2><Right><snapshot p3><Right><snapshot p4><Right><snapshot end><Left><snapshot back><Home><snapshot home><Esc><snapshot after>$quit"
expect_snap p1 "Photo 1 of 4  gone.jpg"
expect_snap p1 "Cannot show the photo gone.jpg"
expect_snap p1 "no such file in the PHOTOS folder"
expect_snap p1 "${type40:0:39}"
expect_snap p1 "ANTIQUEANTIQUE"
expect_eq "p1 picture" "$(snap_image p1)" ""
expect_snap p2 "Photo 2 of 4  bad.png"
expect_snap p2 "not a JPEG or PNG picture"
expect_eq "p2 picture" "$(snap_image p2)" ""
expect_snap p3 "Photo 3 of 4  clock.png"
reject_snap p3 "Cannot show"
snap_image p3 | grep -q '^clock.png at 2,4 size 78x20 cells pixels 160x200 checksum ' ||
  fail "p3 picture: $(snap_image p3)"
snap_image p4 | grep -q '^chest.png at 2,4 size 78x20 cells pixels 240x160 ' ||
  fail "p4 picture: $(snap_image p4)"
expect_eq "Right at the end keeps the last" "$(snap_block end)" "$(snap_block p4)"
expect_eq "Left steps back" "$(snap_block back)" "$(snap_block p3)"
expect_eq "Home goes to the first" "$(snap_block home)" "$(snap_block p1)"
expect_eq "Esc gives the form back byte for byte" "$(snap_block after)" "$(snap_block form)"
[[ -n "$(snap_block form)" ]] || fail "no form snapshot"
expect_eq "the form's header line" "$(grep -- '--- snapshot after ' "$dir/snap" | cut -d' ' -f4-)" \
  "$(grep -- '--- snapshot form ' "$dir/snap" | cut -d' ' -f4-)"

# The menu item (Browse, P&hotos of Item) and an item without photos.
run "<snapshot form>BL<snapshot last><Esc>Bh<snapshot none><wait 5s><snapshot gone>BF<Esc>Bh<snapshot menu><Esc><Esc><snapshot after>$quit"
expect_snap none "This item has no photos"
expect_snap menu "Photo 1 of 4  gone.jpg"
reject_snap after "Photo 1 of 4"
reject_snap after "Photos"

e2e_finish "photos e2e: all cases passed"
