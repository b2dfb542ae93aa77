// ---- The contest's name on every printed page.
// Where the browser draws @page margin boxes (Chromium), each page's top
// margin carries it (style.css). WebKit draws no margin box and repeats no
// table header and no fixed box on later pages, so there the name is
// written into what prints, just before printing:
// - at the top of the printed section;
// - at the top of each part that begins a page of its own (a reasons
//   sheet, a score sheet, a class key, an awards page) or is never parted
//   (a rankings table);
// - above each page's share of a long table, which prints as tables of a
//   page each.
// Everything added goes again after printing.
const MARGIN_BOX_HEADING = "CSSMarginRule" in window;
document.documentElement.classList.toggle("margin-box-heading", MARGIN_BOX_HEADING);

const cssString = (text) => '"' + text.replace(/[\\"]/g, "\\$&").replace(/\n/g, "\\A ") + '"';
const contestHeading = () => (noContest() ? "" : "Contest: " + $("contest-name").textContent);

function nameContestInMargin() {
  const heading = MARGIN_BOX_HEADING ? contestHeading() : "";
  document.documentElement.style.setProperty("--contest-heading", cssString(heading));
}
new MutationObserver(nameContestInMargin).observe($("contest-name"), { childList: true, characterData: true, subtree: true });
nameContestInMargin();

// The parts each printout prints a page at a time (the body's class, set by
// printOnly). Judging cards carry the name on each card.
const PRINTOUT_PARTS = {
  "print-judging-cards": null,
  "print-reasons-sheets": ".reasons-sheet",
  "print-awards": ".awards-summary, .awards-division",
  "print-score-sheets": ".score-sheet",
  "print-class-keys": ".class-key",
};
// The parts of a section printed whole that start a page or are never
// parted; the rest of such a section flows, its long tables a page at a time.
const SECTION_PARTS = ".score-sheet, .class-key, #indiv-rankings table, #team-rankings table, #tiebreaking";

// The height, in CSS pixels, that a printed page surely holds: WebKit prints
// at the print dialog's margins and scales the page to the paper's width,
// at most by 0.87 pt a pixel, which leaves some 840 px of a Letter page.
const PRINTED_PAGE_PX = 760;

function printHeadingLine(tag = "p") {
  const line = document.createElement(tag);
  line.className = "print-contest";
  line.textContent = contestHeading();
  return line;
}

// Names the contest at the top of `part`: in a table's caption, which never
// parts from its table, or as the part's first line.
function headPart(part) {
  if (part.tagName !== "TABLE") {
    part.prepend(printHeadingLine());
  } else if (part.caption) {
    part.caption.prepend(printHeadingLine("span"));
  } else {
    part.prepend(printHeadingLine("caption"));
  }
}

const withoutIds = (node) => {
  node.removeAttribute("id");
  node.querySelectorAll("[id]").forEach((element) => element.removeAttribute("id"));
  return node;
};

// A copy of `table`'s head and the given rows, for one printed page.
function pageOfTable(table, rows, named) {
  const page = document.createElement("div");
  page.className = "print-page";
  const copy = withoutIds(table.cloneNode(false));
  copy.classList.remove("long-table");
  copy.removeAttribute("aria-busy");
  if (named) copy.append(printHeadingLine("caption"));
  else if (table.caption) copy.append(withoutIds(table.caption.cloneNode(true)));
  if (table.tHead) copy.append(withoutIds(table.tHead.cloneNode(true)));
  const body = document.createElement("tbody");
  body.append(...rows.map((row) => withoutIds(row.cloneNode(true))));
  copy.append(body);
  page.append(copy);
  return page;
}

// Prints `table` as tables of a page each when it is longer than a page:
// the first under the section's own heading, each later one named and on a
// page of its own. `above` is what the section prints above it, at most.
function printTableByPages(table, above) {
  const rows = rowsOfTable(table);
  if (rows.length === 0) return;
  // Rows hold one line each (cells do not wrap), so the first tells all;
  // a printed row has a rule of its own below it.
  const rowHeight = Math.max(rows[0].getBoundingClientRect().height, 16) + 2;
  const headHeight = (table.tHead ? table.tHead.getBoundingClientRect().height : 0) + 40;
  const fit = (room) => Math.max(1, Math.floor((room - headHeight) / rowHeight));
  const first = fit(PRINTED_PAGE_PX - Math.min(above, PRINTED_PAGE_PX / 2));
  if (rows.length <= first) return;
  const perPage = fit(PRINTED_PAGE_PX);
  const pages = [pageOfTable(table, rows.slice(0, first), false)];
  for (let at = first; at < rows.length; at += perPage) pages.push(pageOfTable(table, rows.slice(at, at + perPage), true));
  table.classList.add("print-replaced");
  table.after(...pages);
}

// What this print shows: the printout chosen, or the section on screen.
function headPrintedPages() {
  const choice = Array.from(document.body.classList).find((name) => name in PRINTOUT_PARTS);
  if (choice) {
    if (PRINTOUT_PARTS[choice]) document.querySelectorAll(PRINTOUT_PARTS[choice]).forEach(headPart);
    return;
  }
  const section = document.querySelector("main > section.active");
  if (!section) return;
  const parts = Array.from(section.querySelectorAll(SECTION_PARTS));
  // A section of sheets and keys starts with one, named already; any other
  // is named at its top, above its first part.
  const startsWithPart = section.id === "reports";
  if (!startsWithPart) section.prepend(printHeadingLine());
  parts.slice(startsWithPart ? 0 : 1).forEach(headPart);
  const top = section.getBoundingClientRect().top;
  for (const table of section.querySelectorAll("table")) {
    if (table.closest(SECTION_PARTS) || table.offsetParent === null) continue;
    printTableByPages(table, table.getBoundingClientRect().top - top);
  }
}

function removePrintHeadings() {
  document.querySelectorAll(".print-contest, .print-page").forEach((node) => node.remove());
  document.querySelectorAll(".print-replaced").forEach((table) => table.classList.remove("print-replaced"));
}

// This part comes last in the page, so its listener runs after those that
// complete the long tables and Reports: every row is in by then.
window.addEventListener("beforeprint", () => {
  removePrintHeadings();
  if (!MARGIN_BOX_HEADING && !noContest()) headPrintedPages();
});
window.addEventListener("afterprint", removePrintHeadings);
