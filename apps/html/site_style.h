// The web catalogue's style sheet (screen and print), written once as
// style.css in the site's top folder, and its script (sorting and filtering
// of the item tables), written inline into the pages with tables.
#pragma once

#include <string_view>

namespace zr::html {

// Holds the site's fixed style sheet and page script as text built into the program. Both work on
// markup made in site_writer.cpp: the class names, element ids and the aria-sort attribute tie the
// three together, so a name changed in one place must change in the others. The style sheet is
// linked by this file name from each page, and the name is also one that SiteRule accepts in an
// existing site.
inline constexpr std::string_view kStyleSheetName = "style.css";
// The raw string ends at the first )css", so the sheet must not hold that sequence. The sort
// arrows come from aria-sort, which the script sets on one heading at a time. The print rules hide
// the controls and navigation, show rows again that the filter has hidden, so that a printout
// holds the page's full table, and repeat the table head on each sheet of paper.
inline constexpr std::string_view kStyleSheet = R"css(
:root { color-scheme: light; }
body { font-family: system-ui, sans-serif; margin: 1.5em auto; max-width: 70em; padding: 0 1em; color: #1b1b1b; background: #fff; }
h1 { font-size: 1.6em; margin: 0 0 .4em; }
h2 { font-size: 1.2em; margin: 1.4em 0 .5em; }
a { color: #1d4f91; }
.totals { display: flex; flex-wrap: wrap; gap: .6em; margin: 0; padding: 0; list-style: none; }
.totals li { border: 1px solid #ccd; border-radius: 6px; padding: .5em 1em; min-width: 9em; }
.totals .label { display: block; font-size: .85em; color: #555; }
.totals strong { font-size: 1.4em; font-variant-numeric: tabular-nums; }
.gain-negative strong { color: #a12; }
svg.chart { max-width: 100%; height: auto; }
svg.chart text { font-size: 12px; fill: #222; }
svg.chart rect { fill: #4a7ab5; }
.controls { margin: 1em 0 .5em; display: flex; gap: 1em; align-items: center; flex-wrap: wrap; }
.controls input { font-size: 1em; padding: .3em .5em; min-width: 18em; }
table.items { border-collapse: collapse; width: 100%; }
table.items th, table.items td { border-bottom: 1px solid #dde; padding: .3em .5em; text-align: left; vertical-align: top; }
table.items th { background: #eef1f7; position: sticky; top: 0; }
table.items th button { font: inherit; font-weight: 600; background: none; border: 0; padding: 0; cursor: pointer; color: inherit; }
table.items th[aria-sort=ascending] button::after { content: " \25B2"; }
table.items th[aria-sort=descending] button::after { content: " \25BC"; }
.n { text-align: right !important; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.items tbody tr:nth-child(even) { background: #f8f9fc; }
nav.pages { margin: 1em 0; line-height: 1.8; }
nav.pages a, nav.pages strong { margin-right: .4em; }
table.fields th { text-align: left; padding: .2em 1em .2em 0; color: #555; font-weight: normal; }
table.fields td { padding: .2em 0; }
pre.memo { font-family: ui-monospace, monospace; background: #f6f6f0; padding: .7em 1em; border-radius: 6px; white-space: pre-wrap; }
figure { display: inline-block; margin: 0 1em 1em 0; vertical-align: top; }
figure img { max-width: 100%; height: auto; border: 1px solid #ccc; }
.missing { color: #a12; }
footer { margin-top: 2em; font-size: .85em; color: #666; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  .controls, nav, script, footer .screen-only { display: none !important; }
  a { color: inherit; text-decoration: none; }
  table.items th { position: static; background: none; border-bottom: 2px solid #000; }
  table.items thead { display: table-header-group; }
  table.items tr, figure { break-inside: avoid; }
  table.items tbody tr:nth-child(even) { background: none; }
  tr[hidden] { display: table-row !important; }
  .totals li { border: 1px solid #000; }
  svg.chart rect { fill: #555; }
}
)css";

// Goes into the page unescaped, so it must not contain a closing script tag. The controls start
// hidden and are shown here, so a browser without scripts shows no dead filter box. Headings of
// class n sort by the number in data-v, others by lower-case text; an empty data-v counts as
// -Infinity and comes first in ascending order. A first click on a heading sorts ascending, a
// second descending. Sorting and filtering reach just the rows of the open page. An empty filter
// gives no words, which every row matches.
inline constexpr std::string_view kScript = R"js(
(function () {
  "use strict";
  var table = document.getElementById("items");
  var filter = document.getElementById("filter");
  var shown = document.getElementById("shown");
  if (!table || !filter) return;
  var body = table.tBodies[0];
  var heads = table.tHead.rows[0].cells;
  document.getElementById("controls").hidden = false;
  function cellKey(row, i, numeric) {
    var cell = row.cells[i];
    if (numeric) {
      var v = cell.getAttribute("data-v");
      return v === null || v === "" ? -Infinity : Number(v);
    }
    return cell.textContent.toLowerCase();
  }
  function sortBy(i) {
    var th = heads[i];
    var numeric = th.classList.contains("n");
    var ascending = th.getAttribute("aria-sort") !== "ascending";
    for (var h = 0; h < heads.length; h++) heads[h].removeAttribute("aria-sort");
    th.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (x, y) {
      var a = cellKey(x, i, numeric), b = cellKey(y, i, numeric);
      var r = a < b ? -1 : a > b ? 1 : 0;
      return ascending ? r : -r;
    });
    var fragment = document.createDocumentFragment();
    rows.forEach(function (r) { fragment.appendChild(r); });
    body.appendChild(fragment);
  }
  Array.prototype.forEach.call(heads, function (th, i) {
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = th.textContent;
    button.title = "Sort by " + th.textContent;
    th.textContent = "";
    th.appendChild(button);
    button.addEventListener("click", function () { sortBy(i); });
  });
  function applyFilter() {
    var words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    Array.prototype.forEach.call(body.rows, function (row) {
      var text = row.textContent.toLowerCase();
      var match = words.every(function (w) { return text.indexOf(w) >= 0; });
      row.hidden = !match;
      if (match) count++;
    });
    shown.textContent = count + " of " + body.rows.length + " rows shown";
  }
  filter.addEventListener("input", applyFilter);
  applyFilter();
})();
)js";

}  // namespace zr::html
