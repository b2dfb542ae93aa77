// ---- Submission grid on the Placings section: what is stored per
// contestant and class. Built from the contestants, classes and placings
// tables the page already holds, whenever one of them is refilled (each
// section refreshes its own after every save, delete, Clear and Refresh),
// so it costs no request of its own and can never show more than they do.
const GRID_SOURCES = ["contestants-body", "classes-body", "placings-body"];
const bodyRows = (id) => Array.from($(id).rows, (tr) => Array.from(tr.cells, (c) => c.textContent));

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
  head.replaceChildren(element("th", "", "Contestant"), element("th", "", "No."));
  if (showCards) head.appendChild(element("th", "", "Card"));
  for (const id of classIds) head.appendChild(element("th", "", id));
  const rows = contestants.map(([, , name, number]) => {
    const row = makeRow([name, number]);
    row.dataset.number = number;
    if (showCards) row.appendChild(cardStateCell(cardStates.get(number)));
    for (const id of classIds) {
      row.appendChild(gridCell(stored.get(number + SEP + id), id, placedClasses, reasonedClasses));
    }
    return row;
  });
  $("placings-grid-body").replaceChildren(...rows);
  window.Sortable.reinitialize(table);
}

const gridObserver = new MutationObserver(buildPlacingsGrid);
for (const id of GRID_SOURCES) gridObserver.observe($(id), { childList: true });
