// ---- Reports: score sheets, class keys, CSV export.
const SHEET_HEADERS = ["Class No.", "Class", "Class Type", "Official", "Cuts", "Placing",
  "Placing Score", "Reasons", "Total"];
const KEY_BAR_WIDTH = 160;

// Cuts 253 read "2-5-3" on paper.
const cutsText = (cuts) => cuts === "" ? "" : cuts.split("").join("-");

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function headedTable(className, headers) {
  const table = element("table", className);
  const row = table.createTHead().insertRow();
  for (const text of headers) row.appendChild(element("th", "", text));
  return table;
}

// Sums like the database does: empty fields are skipped, nothing but
// empties sums to empty.
function sumOf(values) {
  let sum = null;
  for (const v of values) if (v !== "") sum = (sum === null ? 0 : sum) + Number(v);
  return sum === null ? "" : String(sum);
}

function labelledRow(label, span, cells) {
  const row = element("tr");
  const first = element("td", "text", label);
  first.colSpan = span;
  row.appendChild(first);
  for (const text of cells) row.appendChild(element("td", "", text));
  return row;
}

// A sheet's rows go in this many at a time: a table of 200 rows laid out
// whole takes one long frame.
const SHEET_ROWS_AT_ONCE = 40;

// One contestant's sheet: rows in the host's order (class type, class id).
// Its first rows are in it; the rest are handed to `later`, a list of rows
// at a time, each to be appended to `body` (all of them at once without it).
function scoreSheet(contest, rows, ranks, lacking, later) {
  const { division, team_name: team, contestant_name: name, contestant: number } = rows[0];
  const sheet = element("div", "score-sheet");
  sheet.dataset.contestant = number;
  sheet.appendChild(element("h2", "", contest));
  const heading = element("p", "sheet-heading");
  for (const [label, text] of [["Division", division], ["Team", team], ["Contestant", name], ["No.", number]]) {
    heading.appendChild(element("span", "", label + ": " + text));
  }
  sheet.appendChild(heading);
  if (lacking) {
    heading.children[2].append(" ", missingMark());
    sheet.appendChild(element("p", "missing-note", MISSING_MARK + " No placing yet in class " +
      lacking.join(", ") + ", which others in the division have."));
  }

  const table = headedTable("sheet-scores", SHEET_HEADERS);
  const body = table.createTBody();
  const lines = [];
  let group = [];
  const closeGroup = () => {
    if (group.length === 0) return;
    const subtotal = labelledRow(group[0].class_type + " subtotal", 6,
      [sumOf(group.map((r) => r.placing_score)), sumOf(group.map((r) => r.reasons_score)),
        sumOf(group.map((r) => r.total_score))]);
    subtotal.className = "subtotal";
    subtotal.dataset.classType = group[0].class_type;
    lines.push(subtotal);
    group = [];
  };
  for (const r of rows) {
    if (group.length && group[0].class_type !== r.class_type) closeGroup();
    group.push(r);
    const row = makeRow([r.class_id, r.class_name, r.class_type, r.official, cutsText(r.cuts), r.placing,
      r.placing_score, r.reasons_score, r.total_score]);
    row.cells[1].className = row.cells[2].className = "text";
    lines.push(row);
  }
  closeGroup();
  const atOnce = later ? SHEET_ROWS_AT_ONCE : lines.length;
  body.append(...lines.slice(0, atOnce));
  for (let i = atOnce; i < lines.length; i += SHEET_ROWS_AT_ONCE) later(body, lines.slice(i, i + SHEET_ROWS_AT_ONCE));
  const foot = table.createTFoot();
  const reasons = labelledRow("Reasons total", 7, [sumOf(rows.map((r) => r.reasons_score)), ""]);
  reasons.className = "reasons-total";
  const overall = labelledRow("Overall total", 8, [sumOf(rows.map((r) => r.total_score))]);
  overall.className = "overall-total";
  foot.append(reasons, overall);
  sheet.appendChild(table);

  const rankTable = headedTable("sheet-ranks", ["Ranking", "Score", "Rank"]);
  const rankBody = rankTable.createTBody();
  for (const r of ranks) {
    const row = makeRow([r.category, r.score, r.rank]);
    row.dataset.category = r.category;
    rankBody.appendChild(row);
  }
  sheet.appendChild(rankTable);
  return sheet;
}

function median(sorted) {
  const n = sorted.length;
  if (n === 0) return null;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

const oneDecimal = (x) => x === null ? "" : String(Math.round(x * 10) / 10);

// One class's key: its 24 placings from the host, how many chose each,
// and the class's count, mean and median placing score.
function classKey(cls, key, placed) {
  const { id, type_name: type, name, placing: official, cuts } = cls;
  const box = element("div", "class-key");
  box.dataset.class = id;
  box.appendChild(element("h2", "", "Class " + id + ": " + name));
  box.appendChild(element("p", "class-key-official",
    "Class Type: " + type + ". Official placing: " + official + ". Cuts: " + cutsText(cuts) + "."));
  const chosen = new Map();
  for (const p of placed) chosen.set(p.placing, (chosen.get(p.placing) || 0) + 1);
  let most = 0;
  for (const { placing } of key) most = Math.max(most, chosen.get(placing) || 0);
  const table = headedTable("class-key-table", ["Placing", "Placing Score", "Contestants"]);
  const body = table.createTBody();
  for (const { placing, score } of key) {
    const count = chosen.get(placing) || 0;
    const row = makeRow([placing, score]);
    row.dataset.placing = placing;
    // The bar is the left border of the count itself: one element a row,
    // and borders print where backgrounds may not.
    const bar = element("span", "key-bar", String(count));
    bar.style.borderLeftWidth = (most ? Math.round(KEY_BAR_WIDTH * count / most) : 0) + "px";
    const cell = element("td", "key-count");
    cell.appendChild(bar);
    row.appendChild(cell);
    body.appendChild(row);
  }
  box.appendChild(table);
  const scores = placed.filter((p) => p.score !== "").map((p) => Number(p.score)).sort((a, b) => a - b);
  const mean = scores.length ? scores.reduce((a, b) => a + b, 0) / scores.length : null;
  box.appendChild(element("p", "class-key-stats", "Placings: " + placed.length +
    ". Mean placing score: " + (mean === null ? "none" : oneDecimal(mean)) +
    ". Median placing score: " + (mean === null ? "none" : oneDecimal(median(scores))) + "."));
  return box;
}

// Shows every sheet, or only the chosen contestant's.
function narrowScoreSheets() {
  const chosen = $("score-sheet-contestant-inp").value;
  document.querySelectorAll("#score-sheets .score-sheet").forEach((sheet) => {
    sheet.classList.toggle("hidden", chosen !== "" && sheet.dataset.contestant !== chosen);
  });
}

// The keys of every class with an official placing and cuts, by class id,
// from the one reply that carries them all.
function keysByClass(rows) {
  const keys = new Map();
  for (const { class_id: id, placing, score } of rows) {
    if (!keys.has(id)) keys.set(id, []);
    keys.get(id).push({ placing, score });
  }
  return keys;
}

// The section is built a sheet or a few keys at a time, between frames, so
// that the page answers while the last of some 50,000 elements go in; the
// section is marked aria-busy until they have. A new visit, or a printout,
// takes over whatever is still waiting.
const REPORT_SLICE_MS = 8;
let reportParts = null;

function buildReportParts(parts) {
  const section = $("reports");
  reportParts = parts;
  section.setAttribute("aria-busy", "true");
  const step = () => {
    if (reportParts !== parts) return;
    const start = performance.now();
    // A part that answers true ends its slice, so that the page can lay out
    // and paint what it put in before more goes in.
    while (parts.length && performance.now() - start < REPORT_SLICE_MS) if (parts.shift()()) break;
    if (parts.length) setTimeout(step, 0);
    else finishReportParts();
  };
  step();
}

function finishReportParts() {
  reportParts = null;
  $("reports").removeAttribute("aria-busy");
  performance.mark("reports-built");
}

function completeReports() {
  const parts = reportParts;
  if (!parts) return;
  while (parts.length) parts.shift()();
  finishReportParts();
}
window.addEventListener("beforeprint", completeReports);

async function refreshReports() {
  if (noContest()) return;
  const classes = (await hostApi.fetch_classes()).filter((c) => c.placing !== "" && c.cuts !== "");
  const [rankings, sheetRows, keyRows] = await Promise.all([
    hostApi.fetch_indiv_rankings(), hostApi.fetch_score_sheets(), hostApi.fetch_class_keys()]);
  // Marks for the benchmark: the replies are in, then the section is built.
  performance.mark("reports-data");

  const ranks = new Map();
  for (const { division, category, rank, score, contestant_name: name } of rankings) {
    const id = division + SEP + name;
    if (!ranks.has(id)) ranks.set(id, []);
    ranks.get(id).push({ category, rank, score });
  }
  const byContestant = new Map();
  const byClass = new Map();
  for (const r of sheetRows) {
    if (!byContestant.has(r.contestant)) byContestant.set(r.contestant, []);
    byContestant.get(r.contestant).push(r);
    if (!byClass.has(r.class_id)) byClass.set(r.class_id, []);
    byClass.get(r.class_id).push({ placing: r.placing, score: r.placing_score });
  }
  const keys = keysByClass(keyRows);

  const missing = missingPlacings(sheetRows).byNumber;
  const contest = $("contest-name").textContent;
  // The contestants' list is filled with the judging cards' (every
  // contestant, sheet or not); here it only narrows the sheets.
  const select = $("score-sheet-contestant-inp");

  // Each part puts one sheet or one key in the place of the previous
  // visit's at that place, so that the old ones go a few at a time too; the
  // last parts drop any left over.
  const parts = [];
  const sheetBox = $("score-sheets");
  const keyBox = $("class-keys");
  const place = (box, index, node) => {
    const old = box.children[index];
    if (old) old.replaceWith(node);
    else box.appendChild(node);
  };
  const trim = (box, count) => () => {
    while (box.children.length > count) box.lastElementChild.remove();
  };
  [...byContestant].forEach(([number, rows], index) => parts.push(() => {
    const { division, contestant_name: name } = rows[0];
    // A sheet goes in a few rows at a time, before the next sheet: while the
    // first is short, the next ones come near the screen and are laid out too.
    const rest = [];
    const sheet = scoreSheet(contest, rows, ranks.get(division + SEP + name) || [], missing.get(number),
      (body, lines) => rest.push(() => {
        body.append(...lines);
        return true;
      }));
    parts.unshift(...rest);
    const chosen = select.value;
    sheet.classList.toggle("hidden", chosen !== "" && number !== chosen);
    place(sheetBox, index, sheet);
  }));
  parts.push(trim(sheetBox, byContestant.size));
  const keyed = classes.filter((cls) => keys.has(cls.id));
  keyed.forEach((cls, index) => parts.push(() => {
    place(keyBox, index, classKey(cls, keys.get(cls.id), byClass.get(cls.id) || []));
  }));
  parts.push(trim(keyBox, keyed.length));
  buildReportParts(parts);
}

$("score-sheet-contestant-inp").addEventListener("change", narrowScoreSheets);

// The body's class ("print-" and the printout) picks what the print shows;
// it goes again after printing.
const clearPrintChoice = () => document.body.classList.remove(
  ...Array.from(document.body.classList).filter((name) => name.startsWith("print-")));
function printOnly(what) {
  clearPrintChoice();
  document.body.classList.add(what);
  window.print();
}
window.addEventListener("afterprint", clearPrintChoice);
on("print-score-sheets-btn", () => printOnly("print-score-sheets"));
on("print-class-keys-btn", () => printOnly("print-class-keys"));

on("export-results-btn", async () => {
  if (noContest()) return;
  const outcome = await runChange(hostApi.export_results());
  if (!outcome.ok) return;
  $("export-results-path").textContent = "The results were written to " + outcome.result;
  $("export-results").classList.remove("hidden");
});
on("open-results-folder-btn", async () => {
  if (noContest()) return;
  const outcome = await runChange(hostApi.open_results_folder());
  if (outcome.ok) $("open-results-folder-path").textContent = "The Results folder is " + outcome.result + ".";
});
