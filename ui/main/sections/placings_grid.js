// ---- Submission grid on the Placings section: what is stored per
// contestant and class. Built from the contestants, classes and placings
// tables the page already holds, whenever one of them is refilled (each
// section refreshes its own after every save, delete, Clear and Refresh),
// so it costs no request of its own and can never show more than they do.
const GRID_SOURCES = ["contestants-body", "classes-body", "placings-body"];
const bodyRows = (id) => tableRowsOf(id).map((tr) => Array.from(tr.cells, (c) => c.textContent));

// A gap stands out only where other cards have come in: a placing where
// others have placings, a reasons score where others have reasons scores.
function gridCell(entry, classId, placedClasses, reasonedClasses) {
  const cell = element("td");
  cell.dataset.class = classId;
  if (entry === undefined) {
    if (placedClasses.has(classId)) {
      cell.classList.add("missing");
      cell.title = "No placing yet";
    }
    return cell;
  }
  if (entry.reasons !== "") {
    cell.textContent = entry.placing + " / " + entry.reasons;
  } else if (reasonedClasses.has(classId)) {
    cell.textContent = entry.placing + " / ?";
    cell.classList.add("missing-reasons");
    cell.title = "No reasons score yet";
  } else {
    cell.textContent = entry.placing;
  }
  return cell;
}

// A judging card's state under double keying, once any card has one.
function cardStateCell(state) {
  return element("td", state ? "card-state-" + state.replace(/ /g, "-") : "", state || "");
}

function buildPlacingsGrid() {
  const contestants = bodyRows("contestants-body").sort((a, b) => Number(a[3]) - Number(b[3]));
  const classIds = bodyRows("classes-body").map((c) => c[0]).sort((a, b) => Number(a) - Number(b));
  const stored = new Map();
  const placedClasses = new Set();
  const reasonedClasses = new Set();
  for (const [classId, contestant, placing, reasons] of bodyRows("placings-body")) {
    stored.set(contestant + SEP + classId, { placing, reasons });
    placedClasses.add(classId);
    if (reasons !== "") reasonedClasses.add(classId);
  }
  const table = $("placings-grid-table");
  const head = table.tHead.rows[0];
  const showCards = cardStates.size > 0;
  const headers = ["Contestant", "No.", ...(showCards ? ["Card"] : []), ...classIds];
  // Rebuilt only where it changed: the header when the classes did, each
  // row's cells in place.
  if (Array.from(head.cells, (th) => th.textContent).join(SEP) !== headers.join(SEP)) {
    head.replaceChildren(...headers.map((text) => element("th", "", text)));
  }
  window.Sortable.fillBody($("placings-grid-body"), contestants, ([, , name, number]) => {
    const row = makeRow([name, number]);
    row.dataset.number = number;
    if (showCards) row.appendChild(cardStateCell(cardStates.get(number)));
    for (const id of classIds) {
      row.appendChild(gridCell(stored.get(number + SEP + id), id, placedClasses, reasonedClasses));
    }
    return row;
  });
  window.Sortable.reinitialize(table);
}

// Built once the tables it reads have all their rows (a long one goes in
// over several tasks, marked aria-busy meanwhile), in a task of its own.
let gridPending = false;
const gridObserver = new MutationObserver(() => {
  if (gridPending) return;
  gridPending = true;
  setTimeout(() => {
    gridPending = false;
    if (GRID_SOURCES.some((id) => $(id).parentNode.getAttribute("aria-busy") === "true")) return;
    buildPlacingsGrid();
  }, 0);
});
for (const id of GRID_SOURCES) {
  gridObserver.observe($(id).parentNode,
    { childList: true, subtree: true, characterData: true, attributeFilter: ["aria-busy"] });
}
