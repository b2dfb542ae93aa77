// ---- Submission grid on the Placings section: what is stored per
// contestant and class. Built from the contestants, classes and placings
// tables the page already holds, whenever one of them is refilled (each
// section refreshes its own after every save, delete, Clear and Refresh),
// so it costs no request of its own and can never show more than they do.
const GRID_SOURCES = ["contestants-body", "classes-body", "placings-body"];

// A cell of the grid as markup: the grid is some 2,400 cells, which the
// browser parses from one text far faster than the page could make them
// one by one. A gap stands out only where other cards have come in: a
// placing where others have placings, a reasons score where others have
// reasons scores.
function gridCell(entry, classId, placedClasses, reasonedClasses) {
  const open = '<td data-class="' + escapeMarkup(classId) + '"';
  if (entry === undefined) {
    return placedClasses.has(classId) ? open + ' class="missing" title="No placing yet"></td>' : open + "></td>";
  }
  if (entry.reasons !== "") return open + ">" + escapeMarkup(entry.placing + " / " + entry.reasons) + "</td>";
  if (reasonedClasses.has(classId)) {
    return open + ' class="missing-reasons" title="No reasons score yet">' + escapeMarkup(entry.placing + " / ?") + "</td>";
  }
  return open + ">" + escapeMarkup(entry.placing) + "</td>";
}

// A judging card's state under double keying, once any card has one.
function cardStateCell(state) {
  return state ? '<td class="card-state-' + escapeMarkup(state.replace(/ /g, "-")) + '">' + escapeMarkup(state) + "</td>"
    : "<td></td>";
}

// Writes each contestant's row where it differs from what the grid shows;
// true when anything changed.
function writeGridRows(body, contestants, rowMarkup) {
  let changed = false;
  contestants.forEach(([, , , number], index) => {
    let row = body.rows[index];
    if (!row) {
      row = body.insertRow();
      changed = true;
    }
    const markup = rowMarkup(number);
    if (row._markup === markup && row.dataset.number === number) return;
    row.innerHTML = markup;
    row.dataset.number = number;
    row._markup = markup;
    changed = true;
  });
  while (body.rows.length > contestants.length) {
    body.lastElementChild.remove();
    changed = true;
  }
  return changed;
}

function buildPlacingsGrid() {
  const contestants = tableTexts("contestants-body").sort((a, b) => Number(a[3]) - Number(b[3]));
  const classIds = tableTexts("classes-body").map((c) => c[0]).sort((a, b) => Number(a) - Number(b));
  const stored = new Map();
  const placedClasses = new Set();
  const reasonedClasses = new Set();
  for (const [classId, contestant, placing, reasons] of tableTexts("placings-body")) {
    stored.set(contestant + SEP + classId, { placing, reasons });
    placedClasses.add(classId);
    if (reasons !== "") reasonedClasses.add(classId);
  }
  const table = $("placings-grid-table");
  const head = table.tHead.rows[0];
  const showCards = cardStates.size > 0;
  const headers = ["Contestant", "No.", ...(showCards ? ["Card"] : []), ...classIds];
  // Rebuilt only where it changed: the header when the classes did, a row
  // when its cells did; a grid that did not change keeps its order.
  let changed = false;
  if (Array.from(head.cells, (th) => th.textContent).join(SEP) !== headers.join(SEP)) {
    head.replaceChildren(...headers.map((text) => element("th", "", text)));
    changed = true;
  }
  const names = new Map(contestants.map(([, , name, number]) => [number, name]));
  changed = writeGridRows($("placings-grid-body"), contestants, (number) => {
    let markup = "<td>" + escapeMarkup(names.get(number)) + "</td><td>" + escapeMarkup(number) + "</td>";
    if (showCards) markup += cardStateCell(cardStates.get(number));
    for (const id of classIds) markup += gridCell(stored.get(number + SEP + id), id, placedClasses, reasonedClasses);
    return markup;
  }) || changed;
  if (changed) window.Sortable.reinitialize(table);
}

// Built once the tables it reads have all their rows.
followTables(GRID_SOURCES, buildPlacingsGrid);
