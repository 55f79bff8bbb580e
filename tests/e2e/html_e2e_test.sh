#!/usr/bin/env bash
# Whole-program tests of the web catalogue: keepsake-html over the sample
# catalogue (every page through the HTML validator, totals against sums
# taken from the CSV export), hostile texts in every field and the memo,
# pages of 1,000 rows, a folder that must not be written into; then the
# sample site in headless Chromium: a script checks the item count, the
# totals, sorting by value and filtering by a word, and a screenshot is
# taken. Around them the safe replacement of the folder: links relative so
# that a moved site still works, kill -9 at random moments (KILL_SEED=n
# repeats a run, KILLS=n sets how many), a full disk, links planted in the
# old site, OUTDIR a link, a file or a folder with a file of the user's, and
# two programs writing one site at once.
#
# usage: html_e2e_test.sh KEEPSAKE_HTML KEEPSAKE_CSV KEEPSAKE_SAMPLE SCREENSHOT
set -u
html=$1 csv=$2 sample=$3 screenshot=$4
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir html_e2e
# Every page of a site through tidy: errors and warnings both fail.
validate_site() {
  local n=0 page
  while IFS= read -r -d '' page; do
    n=$((n + 1))
    tidy -q -e -utf8 "$page" >"$work/tidy.out" 2>&1 ||
      fail "validator on ${page#$1/}: $(head -5 "$work/tidy.out")"
  done < <(find "$1" -name '*.html' -print0)
  ((n > 0)) || fail "no pages in $1"
  echo "$n"
}
# Sums of the value and cost columns (7 and 9) of a CSV export, and the rows.
csv_sums() {
  perl -e '
    local $/; my $t = <STDIN>; my (@row, $f, $rows, $value, $cost);
    my $first = 1;
    while ($t =~ /\G(?:"((?:[^"]|"")*)"|([^,\r\n]*))(,|\r\n|\n|\z)/gc) {
      my $v = defined $1 ? $1 : $2; $v =~ s/""/"/g; push @row, $v;
      if ($3 ne ",") {
        if (!$first && @row > 1) { $rows++; $value += $row[6]; $cost += $row[8]; }
        $first = 0; @row = ();
        last if $3 eq "";
      }
    }
    print "$rows $value $cost\n";'
}
command -v tidy >/dev/null || { echo "tidy is missing (scripts/setup.sh installs it)"; exit 1; }

# --- The sample site: valid pages, totals equal to the export's sums.
case_name=sample
"$sample" "$work/sample" >/dev/null 2>&1 || fail "keepsake-sample"
site="$work/Web Katalog für Oma/site"
"$html" "$work/sample" "$site" 2>"$work/err" || fail "keepsake-html: $(cat "$work/err")"
read -r rows value cost < <("$csv" export "$work/sample" 2>/dev/null | csv_sums)
expect_eq "rows in the export" "$rows" 31
grep -q "<strong id=\"total-items\">$rows</strong>" "$site/index.html" || fail "items total"
grep -q "<strong id=\"total-value\">$(grouped "$value")</strong>" "$site/index.html" ||
  fail "value total ($value)"
grep -q "<strong id=\"total-gain\">$(grouped $((value - cost)))</strong>" "$site/index.html" ||
  fail "gain total"
expect_eq "table rows" "$(grep -c '^<tr><td><a href="items/' "$site/index.html")" "$rows"
expect_eq "item pages" "$(find "$site/items" -name '*.html' | wc -l)" "$rows"
pages=$(validate_site "$site")
expect_eq "pages validated" "$pages" $((rows + 1))
cmp -s "$site/photos/robot-back.png" "$work/sample/PHOTOS/robot-back.png" || fail "photo copied"
robot=$(grep -l 'Tinplate clockwork robot' "$site"/items/*/*.html)
grep -q '<img src="../../photos/robot.png" width="160" height="220"' "$robot" ||
  fail "photo with its size: $(grep '<img' "$robot")"
grep -q '@media print' "$site/style.css" && grep -q '<link rel="stylesheet" href="../../style.css">' "$robot" || fail "no print style"
LC_ALL=C grep -q '<meta charset="utf-8">' "$robot" || fail "no charset"

# --- Hostile texts: escaped everywhere, the pages still valid.
case_name=hostile
mkdir -p "$work/hostile"
{
  echo 'TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,MEMO'
  echo '<script>alert(1)</script>,"""><img src=x onerror=alert(2)>",O'"'"'Brien & Sons,&amp;,"a ""quoted"" note",<b>,-999999999,"</pre><script>alert(3)</script>'
  echo 'Photo: x""onerror=alert(4).png"'
  echo 'PLAIN,Plain item,MAKER,1900,,,9999999999,'
} >"$work/hostile.csv"
"$csv" import "$work/hostile" "$work/hostile.csv" >"$work/err" 2>&1 || fail "import: $(cat "$work/err")"
"$html" "$work/hostile" "$work/hostile-site" 2>"$work/err" || fail "keepsake-html: $(cat "$work/err")"
grep -q 'onerror=alert(4).png: missing' "$work/err" || fail "missing photo not reported: $(cat "$work/err")"
validate_site "$work/hostile-site" >/dev/null
if grep -rqiE '<script>alert|<img src=x|<b>|</pre><script' "$work/hostile-site"; then
  fail "raw markup from the catalogue: $(grep -rhoiE '.{20}(<script>alert|<img src=x|<b>).{10}' "$work/hostile-site" | head -3)"
fi
page=$(grep -l 'Plain item' -L "$work/hostile-site"/items/*/*.html | head -1)
for text in '&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;' '&quot;&gt;&lt;img src=x onerror=alert(2)&gt;' \
  'O&#39;BRIEN &amp; SONS' '&amp;amp;' 'a &quot;quoted&quot; note' '&lt;/pre&gt;&lt;script&gt;alert(3)' \
  'Photo x&quot;onerror=alert(4).png: missing'; do
  grep -qF -- "$text" "$page" || fail "item page lacks $text"
done
expect_eq "scripts on the item page" "$(grep -c '<script' "$page")" 0
expect_eq "scripts on the index" "$(grep -c '<script' "$work/hostile-site/index.html")" 1
grep -q '<strong id="total-value">9,000,000,000</strong>' "$work/hostile-site/index.html" ||
  fail "value total at the limits"

# --- 2,500 items: pages of 1,000 rows with links between them.
case_name=pages
mkdir -p "$work/big"
{
  echo 'TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,CURRENT_VALUE,ORIGINAL_COST'
  for ((i = 1; i <= 2500; i++)); do printf 'T%04d,Item number %d,MAKER %d,%d,%d\n' $((i % 37)) "$i" $((i % 11)) "$i" 1; done
} >"$work/big.csv"
"$csv" import "$work/big" "$work/big.csv" >/dev/null 2>&1 || fail "import"
"$html" "$work/big" "$work/big-site" 2>"$work/err" || fail "keepsake-html: $(cat "$work/err")"
expect_eq "rows on page 1" "$(grep -c '^<tr><td>' "$work/big-site/index.html")" 1000
expect_eq "rows on page 3" "$(grep -c '^<tr><td>' "$work/big-site/page-3.html")" 500
[[ ! -e $work/big-site/page-4.html ]] || fail "page 4 written"
grep -q '<a href="page-3.html">3</a>' "$work/big-site/index.html" || fail "index lists page 3"
grep -q 'rel="prev"' "$work/big-site/page-2.html" && grep -q 'href="page-3.html" rel="next"' "$work/big-site/page-2.html" ||
  fail "page 2's links"
! grep -q 'rel="next"' "$work/big-site/page-3.html" || fail "page 3 links on"
grep -q '<strong id="total-value">3,126,250</strong>' "$work/big-site/index.html" || fail "value total"
for p in index page-2 page-3; do
  tidy -q -e -utf8 "$work/big-site/$p.html" >/dev/null 2>&1 || fail "validator on $p"
done
# Written again over the same folder: allowed; one writer at a time gives
# the same pages as many.
"$html" "$work/big" "$work/big-site" --jobs 1 2>/dev/null || fail "second run over the site"
"$html" "$work/big" "$work/big-site-3" --jobs=3 2>/dev/null || fail "--jobs=3"
diff -r "$work/big-site" "$work/big-site-3" >/dev/null || fail "the pages differ with --jobs"
"$html" "$work/big" "$work/x" --jobs 0 2>"$work/err"
expect_eq "--jobs 0: exit code" "$?" 2

# --- A folder that is not a site is never written into.
case_name=refuse
mkdir -p "$work/documents"
echo keep >"$work/documents/letter.txt"
"$html" "$work/sample" "$work/documents" 2>"$work/err"
expect_eq "exit code" "$?" 1
grep -q 'not empty and holds no web catalogue' "$work/err" || fail "message: $(cat "$work/err")"
expect_eq "folder untouched" "$(ls "$work/documents")" "letter.txt"
"$html" "$work/nothing" "$work/out" 2>"$work/err"
expect_eq "no catalogue: exit code" "$?" 1
"$html" --help | grep -q '^usage: keepsake-html DATADIR OUTDIR' || fail "--help"

# What a folder holds, names, kinds and bytes: equal prints for equal trees.
tree_print() {
  (cd "$1" && find . -mindepth 1 -printf '%y %p %l\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0r md5sum) | md5sum | cut -d' ' -f1
}
staging_left() { find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").staging-*" | wc -l; }

# --- Links: relative only, so the site works moved elsewhere or served.
case_name=links
cp -a "$site" "$work/moved/Nach München kopiert ♥/site" 2>/dev/null ||
  { mkdir -p "$work/moved/Nach München kopiert ♥" && cp -a "$site" "$work/moved/Nach München kopiert ♥/site"; }
moved="$work/moved/Nach München kopiert ♥/site"
! grep -rqF "$work" "$moved" || fail "a page names a path of the machine: $(grep -rlF "$work" "$moved" | head -3)"
perl -e '
  use File::Find; use File::Basename;
  my ($top, $bad, $n) = ($ARGV[0], 0, 0);
  find({ no_chdir => 1, wanted => sub {
    return unless /\.html$/;
    my $page = $File::Find::name; open my $f, "<", $page or die; local $/; my $t = <$f>;
    while ($t =~ /(?:href|src)="([^"]*)"/g) {
      my $u = $1; $n++;
      if ($u =~ m{^(/|[a-z]+:)}i) { print "absolute link $u in $page\n"; $bad++; next; }
      $u =~ s/%([0-9A-F]{2})/chr(hex $1)/ge;
      -e dirname($page) . "/$u" or do { print "broken link $u in $page\n"; $bad++ };
    }
  }}, $top);
  print "links checked: $n\n"; exit($bad ? 1 : 0);' "$moved" >"$work/links" ||
  fail "$(grep -v '^links checked' "$work/links" | head -5)"
grep -q '^links checked: [1-9]' "$work/links" || fail "no links checked"

# --- kill -9 at random moments while a site replaces another: the folder is
# always the whole old site or the whole new one, and the next run cleans up.
case_name=kill
kill_seed=${KILL_SEED:-$(($(date +%s) % 100000))}
kills=${KILLS:-12}
echo "kill seed: $kill_seed (KILL_SEED=$kill_seed repeats this run)"
RANDOM=$kill_seed
fail_note="KILL_SEED=$kill_seed"
kdir="$work/Web Katalog für Oma/kill"
mkdir -p "$kdir"
"$html" "$work/sample" "$kdir/old" --title "Alte Liste" 2>/dev/null || fail "old site"
"$html" "$work/sample" "$kdir/new" --title "Neue Liste" 2>/dev/null || fail "new site"
old_print=$(tree_print "$kdir/old")
new_print=$(tree_print "$kdir/new")
[[ $old_print != "$new_print" ]] || fail "the two sites are the same"
fresh() { rm -rf "$kdir/site" "$kdir"/.site.staging-*; cp -a "$kdir/old" "$kdir/site"; }
fresh
rm -f "$work/steps"
ZR_STEP_LOG="$work/steps" "$html" "$work/sample" "$kdir/site" --title "Neue Liste" --jobs 1 2>/dev/null ||
  fail "the run without a kill"
[[ $(tree_print "$kdir/site") == "$new_print" ]] || fail "the run without a kill gave another site"
steps=$(wc -l <"$work/steps")
commit_steps=$(grep -c -e 'synced' -e 'exchanged' -e 'in place' -e 'earlier file removed' "$work/steps")
((steps > 40 && commit_steps > 3)) || { fail "too few kill points: $steps ($commit_steps in the commit)"; kills=0; }
for ((k = 0; k < kills; k++)); do
  if ((RANDOM % 2 == 0)); then
    step=$(grep -n -e 'synced' -e 'exchanged' -e 'in place' -e 'earlier file removed' "$work/steps" |
      sed -n "$((RANDOM % commit_steps + 1))p" | cut -d: -f1)
  else
    step=$((RANDOM % steps + 1))
  fi
  fresh
  # (In a group of its own, so that the shell does not report the kill.)
  { ZR_KILL_AT_STEP=$step "$html" "$work/sample" "$kdir/site" --title "Neue Liste" --jobs 1; } 2>/dev/null
  rc=$?
  [[ $rc -eq 137 ]] || fail "step $step: exit code $rc, not killed"
  got=$(tree_print "$kdir/site")
  [[ $got == "$old_print" || $got == "$new_print" ]] ||
    fail "step $step ($(sed -n "${step}p" "$work/steps")): the folder is neither the old nor the new site"
  "$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err" ||
    fail "step $step: the next run: $(cat "$work/err")"
  [[ $(tree_print "$kdir/site") == "$new_print" ]] || fail "step $step: the next run's site"
  expect_eq "step $step: staging folders left" "$(staging_left "$kdir/site")" 0
  if ((step > 1)); then
    grep -q 'removed what a run that did not finish left beside' "$work/err" ||
      fail "step $step: the leftover was not reported: $(cat "$work/err")"
  fi
done

fail_note=""

# --- A full disk part-way: exit 1 with the reason, the old site intact.
case_name=full-disk
fresh
size=$(du -sb "$kdir/new" | cut -f1)
echo $((size / 2)) >"$work/room"
ZR_DISK_ROOM="$work/room" "$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err"
expect_eq "exit code" "$?" 1
grep -q 'cannot write: No space left on device' "$work/err" || fail "message: $(cat "$work/err")"
grep -qF "could not be written; $kdir/site is as it was" "$work/err" || fail "message: $(cat "$work/err")"
[[ $(tree_print "$kdir/site") == "$old_print" ]] || fail "the old site changed"
expect_eq "staging folders left" "$(staging_left "$kdir/site")" 0
ZR_DISK_ROOM="$work/room" "$html" "$work/sample" "$kdir/none" 2>/dev/null
[[ ! -e $kdir/none ]] || fail "a missing folder was made on a full disk"
echo $((size * 4)) >"$work/room"
ZR_DISK_ROOM="$work/room" "$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>/dev/null ||
  fail "with room again"
[[ $(tree_print "$kdir/site") == "$new_print" ]] || fail "the site written with room again"

# --- Links planted inside the old site are never written through, and what
# someone else keeps beside it under a staging name is left alone.
case_name=planted
fresh
mkdir -p "$work/home" "$work/elsewhere"
echo 'the user shell settings' >"$work/home/.bashrc"
echo 'a page of someone else' >"$work/elsewhere/1.html"
rm -f "$kdir/site/style.css"
ln -s "$work/home/.bashrc" "$kdir/site/style.css"
rm -rf "$kdir/site/items"
ln -s "$work/elsewhere" "$kdir/site/items"
ln -sf "$work/home/.bashrc" "$kdir/site/photos/robot.png"
mkdir -p "$kdir/.site.staging-ABCDEF"
echo 'not made by the program' >"$kdir/.site.staging-ABCDEF/thesis.txt"
ln -s "$work/elsewhere" "$kdir/.site.staging-QWERTY"
"$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err" || fail "keepsake-html: $(cat "$work/err")"
[[ $(tree_print "$kdir/site") == "$new_print" ]] || fail "the new site"
expect_eq ".bashrc" "$(cat "$work/home/.bashrc")" 'the user shell settings'
expect_eq "the folder a link led to" "$(ls "$work/elsewhere")" "1.html"
expect_eq "its page" "$(cat "$work/elsewhere/1.html")" 'a page of someone else'
expect_eq "someone else's folder" "$(cat "$kdir/.site.staging-ABCDEF/thesis.txt")" 'not made by the program'
[[ -L $kdir/.site.staging-QWERTY ]] || fail "a link named like a staging folder was removed"
rm -rf "$kdir/.site.staging-ABCDEF" "$kdir/.site.staging-QWERTY"
# The marker of a site planted as a link: no site, refused.
fresh
rm "$kdir/site/index.html"
ln -s "$work/home/.bashrc" "$kdir/site/index.html"
"$html" "$work/sample" "$kdir/site" 2>"$work/err"
expect_eq "planted index.html: exit code" "$?" 1
grep -q 'not empty and holds no web catalogue' "$work/err" || fail "planted index.html: $(cat "$work/err")"
expect_eq ".bashrc" "$(cat "$work/home/.bashrc")" 'the user shell settings'

# --- What OUTDIR may be: a link to a site (kept, its folder replaced), a
# link to nothing, a file, a site with a file of the user's in it.
case_name=outdir
fresh
mv "$kdir/site" "$kdir/real site"
ln -s "real site" "$kdir/site"
"$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err" || fail "through a link: $(cat "$work/err")"
[[ -L $kdir/site && $(readlink "$kdir/site") == "real site" ]] || fail "the link was replaced"
[[ $(tree_print "$kdir/real site") == "$new_print" ]] || fail "the link's folder does not hold the new site"
expect_eq "staging folders beside the link's folder" "$(staging_left "$kdir/real site")" 0
rm -rf "$kdir/site" "$kdir/real site"
ln -s "$kdir/nowhere" "$kdir/site"
"$html" "$work/sample" "$kdir/site" 2>"$work/err"
expect_eq "a link to nothing: exit code" "$?" 1
[[ ! -e $kdir/nowhere ]] || fail "a link to nothing: its target was made"
rm -f "$kdir/site"
echo 'a file' >"$kdir/site"
"$html" "$work/sample" "$kdir/site" 2>"$work/err"
expect_eq "a file: exit code" "$?" 1
grep -q 'not a folder' "$work/err" || fail "a file: $(cat "$work/err")"
expect_eq "the file" "$(cat "$kdir/site")" 'a file'
rm -f "$kdir/site"
fresh
echo 'my notes' >"$kdir/site/notes.txt"
"$html" "$work/sample" "$kdir/site" 2>"$work/err"
expect_eq "a file of the user's: exit code" "$?" 1
grep -q 'the folder holds notes.txt, which is no part of the web catalogue' "$work/err" ||
  fail "a file of the user's: $(cat "$work/err")"
expect_eq "the user's file" "$(cat "$kdir/site/notes.txt")" 'my notes'

# --- Two programs write the same site at once: both end well, the folder is
# one whole site, nothing is left beside it.
case_name=two-at-once
fresh
"$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err1" &
first=$!
"$html" "$work/sample" "$kdir/site" --title "Neue Liste" 2>"$work/err2"
rc2=$?
wait "$first"
rc1=$?
expect_eq "exit codes" "$rc1 $rc2" "0 0"
[[ $(tree_print "$kdir/site") == "$new_print" ]] || fail "the site: $(cat "$work/err1" "$work/err2")"
expect_eq "staging folders left" "$(staging_left "$kdir/site")" 0

# --- The sample site in a real browser.
case_name=browser
browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $browser ]]; then
  echo "SKIPPED [browser]: chromium is not installed (scripts/setup.sh installs it)"
  skipped=1
else
  flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --allow-file-access-from-files
    --user-data-dir="$work/chromium-profile")
  [[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
  max=$(printf '%s\n' 950 2400 180 310 120 480 12 65 45 38 350 420 5 900 8 1200 260 75 90 55 650 140 1800 320 480 210 260 4 110 6 0 | sort -n | tail -1)
  robots=1
  # Rows that hold both words, in any column and any case.
  mints=$(grep '^<tr><td>' "$site/index.html" | grep -i 'royal' | grep -ic 'mint')
  cat >"$work/check.html" <<HTML
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>check</title></head>
<body><pre id="result">RUNNING</pre>
<iframe id="site" src="file://$(printf '%s' "$site" | sed 's/ /%20/g')/index.html" width="1200" height="900"></iframe>
<script>
document.getElementById("site").addEventListener("load", function () {
  var out = [];
  function check(what, got, want) { out.push((String(got) === String(want) ? "PASS " : "FAIL ") + what + ": got " + got + ", want " + want); }
  try {
    var d = this.contentDocument;
    var rows = d.querySelectorAll("#items tbody tr");
    check("rows", rows.length, "$rows");
    check("items total", d.getElementById("total-items").textContent, "$rows");
    check("value total", d.getElementById("total-value").textContent.replace(/,/g, ""), "$value");
    check("cost total", d.getElementById("total-cost").textContent.replace(/,/g, ""), "$cost");
    check("gain total", d.getElementById("total-gain").textContent.replace(/,/g, ""), "$((value - cost))");
    check("controls shown", d.getElementById("controls").hidden, false);
    var value = d.querySelectorAll("#items thead th button")[5];
    value.click();
    var first = function () { return d.querySelector("#items tbody tr").cells; };
    check("ascending by value, first", first()[5].textContent, "0");
    value.click();
    check("descending by value, first", first()[5].textContent, "$max");
    check("descending by value, its item", first()[1].textContent, "Brass carriage clock with repeater");
    var filter = d.getElementById("filter");
    filter.value = "Robot";
    filter.dispatchEvent(new Event("input"));
    var shown = Array.prototype.filter.call(d.querySelectorAll("#items tbody tr"), function (r) { return !r.hidden; });
    check("filter robot", shown.length, "$robots");
    check("filter robot, the item", shown[0].cells[1].textContent, "Tinplate clockwork robot");
    filter.value = "royal   MINT";
    filter.dispatchEvent(new Event("input"));
    check("filter royal mint", d.getElementById("shown").textContent, "$mints of $rows rows shown");
  } catch (e) { out.push("FAIL exception: " + e); }
  document.getElementById("result").textContent = out.join("\n") + "\nDONE";
});
</script></body></html>
HTML
  timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=10000 --dump-dom "file://$work/check.html" \
    >"$work/dom.html" 2>"$work/chromium.err"
  rc=$?
  if [[ $rc -ne 0 ]] || ! grep -q 'DONE' "$work/dom.html"; then
    fail "chromium (exit $rc) gave no result: $(grep -v -e dbus -e '^$' "$work/chromium.err" | tail -5)"
  else
    # The checks' lines: the result block of the dumped page.
    sed -n '/<pre id="result">/,/DONE/p' "$work/dom.html" | sed 's/.*<pre id="result">//' >"$work/result"
    grep -o 'FAIL .*' "$work/result" | while read -r line; do echo "FAIL [browser]: $line"; done
    failed_checks=$(grep -c '^FAIL ' "$work/result")
    failures=$((failures + failed_checks))
    expect_eq "browser checks passed" "$(grep -c '^PASS ' "$work/result")" 12
  fi
  rm -f "$screenshot"
  timeout 120 "$browser" "${flags[@]}" --window-size=1200,1600 --screenshot="$screenshot" \
    "file://$(printf '%s' "$site" | sed 's/ /%20/g')/index.html" >/dev/null 2>&1
  [[ -s $screenshot ]] || fail "no screenshot"
  head -c 8 "$screenshot" | od -An -tx1 | grep -q '89 50 4e 47' || fail "screenshot is no PNG"
fi

e2e_finish "html e2e: all cases passed${skipped:+ (browser test skipped)}"
