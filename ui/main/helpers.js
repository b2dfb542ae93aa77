// ---- Shared helpers.
const $ = (id) => document.getElementById(id);
// "None" in the contest-name paragraph means no contest is open.
const noContest = () => $("contest-name").textContent === "None";
const value = (id) => $(id).value.trim();

// Runs a create/open/save/delete; a refusal is shown and the flow goes on.
async function runChange(promise) {
  try {
    return { ok: true, result: await promise };
  } catch (error) {
    window.alert("Error: " + error.message);
    return { ok: false };
  }
}

function selectedNumber(selectId) {
  const option = $(selectId).selectedOptions[0];
  return option && option.dataset.number !== undefined ? option.dataset.number : null;
}

function makeRow(cells, number) {
  const row = document.createElement("tr");
  if (number !== undefined) row.dataset.number = number;
  for (const text of cells) {
    const cell = document.createElement("td");
    cell.textContent = text;
    row.appendChild(cell);
  }
  return row;
}

function makeOption(text, number) {
  const option = document.createElement("option");
  option.value = text;
  option.textContent = text;
  if (number !== undefined) option.dataset.number = number;
  return option;
}

// Refills a table (and the dropdown that lists its entries) from a fetch.
// The entries go to Sortable.fillBody, which builds and shows the first
// rows of a long list at once and the rest after they are painted.
async function refreshTable(layout) {
  if (noContest()) return;
  const dropdown = layout.dropdown ? $(layout.dropdown.id) : null;
  if (dropdown) dropdown.replaceChildren();
  const entries = await hostApi[layout.command]();
  const body = $(layout.bodyId);
  // The texts the rows show, kept beside them for readers of the whole
  // table (tableTexts), which would otherwise read thousands of cells.
  const texts = entries.map((entry) => layout.cells(entry).map(cellText));
  body._texts = texts;
  if (entries.length === 0) {
    window.Sortable.fillBody(body, []);
    return;
  }
  const focusable = loadingBodies.has(layout.bodyId);
  window.Sortable.fillBody(body, texts.map((_, index) => index), (index) => {
    const row = makeRow(texts[index], layout.number ? layout.number(entries[index]) : undefined);
    if (focusable) row.tabIndex = 0;
    return row;
  });
  if (dropdown) {
    const options = document.createDocumentFragment();
    options.appendChild(makeOption(""));
    for (const entry of entries) {
      options.appendChild(makeOption(layout.dropdown.text(entry), layout.dropdown.number(entry)));
    }
    dropdown.appendChild(options);
  }
  window.Sortable.reinitialize(body.closest("table"));
}

// What textContent makes of a value.
const cellText = (value) => (value === null || value === undefined ? "" : String(value));

// The cell texts of every row of the table whose (first) body is `bodyId`,
// in no particular order: those it was last filled with, or else read from
// its cells. A new list each call.
function tableTexts(bodyId) {
  const body = $(bodyId);
  if (body._texts) return body._texts.slice();
  return tableRowsOf(bodyId).map((tr) => Array.from(tr.cells, (c) => c.textContent));
}

// The classes as the Classes section lists them, by number: { id, name }.
const classesListed = () => tableTexts("classes-body").map((cells) => ({ id: cells[0], name: cells[2] }))
  .sort((a, b) => Number(a.id) - Number(b.id));

// Calls `onChange`, in a task of its own, after the tables whose (first)
// bodies are `bodyIds` change, once none of them is still filling (a long
// table goes in over several tasks, marked aria-busy meanwhile).
function followTables(bodyIds, onChange) {
  let pending = false;
  const observer = new MutationObserver(() => {
    if (pending) return;
    pending = true;
    setTimeout(() => {
      pending = false;
      if (bodyIds.some((id) => $(id).parentNode.getAttribute("aria-busy") === "true")) return;
      onChange();
    }, 0);
  });
  for (const id of bodyIds) {
    observer.observe($(id).parentNode,
      { childList: true, subtree: true, characterData: true, attributeFilter: ["aria-busy"] });
  }
}

// `text` as it reads inside an element or a quoted attribute of markup.
const MARKUP_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };
const escapeMarkup = (text) => String(text).replace(/[&<>"]/g, (c) => MARKUP_ESCAPES[c]);

// Bodies whose rows load an entry: their rows take the focus, and Enter on
// a focused row loads it as a click does.
const loadingBodies = new Set();

// Every body row of `table`: a long table keeps its later rows in bodies of
// their own.
function rowsOfTable(table) {
  return Array.from(table.tBodies, (body) => Array.from(body.rows)).flat();
}

// Every body row of the table whose (first) body is `bodyId`.
function tableRowsOf(bodyId) {
  return rowsOfTable($(bodyId).parentNode);
}

// Calls onRow with the clicked (or Enter-pressed) row's number and cell texts.
function onRowClick(bodyId, onRow) {
  loadingBodies.add(bodyId);
  const table = $(bodyId).parentNode;
  const load = (event) => {
    const row = event.target.closest("tr");
    if (!row || row.parentNode.tagName !== "TBODY" || row.parentNode.parentNode !== table) return;
    onRow(row.dataset.number, Array.from(row.cells, (cell) => cell.textContent));
  };
  table.addEventListener("click", load);
  table.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.target.tagName !== "TR") return;
    event.preventDefault();
    load(event);
  });
}

function on(id, handler) {
  $(id).addEventListener("click", handler);
}

// Asks `question` in a modal dialog of the page's own, made once under `id`
// (a script dialog needs the embedding browser's help, which not every front
// end gives), with a button `yes` ([id, label]) and Cancel (`cancelId`).
// The focus starts on Cancel and goes back to `focusAfter`, or to where it
// was. True when `yes` is chosen; Escape or Cancel answer false.
function askInDialog(id, question, yes, cancelId, focusAfter) {
  let dialog = $(id);
  if (!dialog) {
    dialog = document.createElement("dialog");
    dialog.id = id;
    dialog.setAttribute("aria-labelledby", id + "-text");
    const text = document.createElement("p");
    text.id = id + "-text";
    const form = document.createElement("form");
    form.method = "dialog";
    for (const [buttonId, label, answer] of [[yes[0], yes[1], "yes"], [cancelId, "Cancel", "cancel"]]) {
      const button = document.createElement("button");
      button.id = buttonId;
      button.value = answer;
      button.textContent = label;
      form.appendChild(button);
    }
    dialog.append(text, form);
    document.body.appendChild(dialog);
  }
  $(id + "-text").textContent = question;
  const back = focusAfter || document.activeElement;
  dialog.returnValue = "";
  dialog.showModal();
  $(cancelId).focus();
  return new Promise((resolve) => {
    dialog.addEventListener("close", () => {
      if (back && back.focus) back.focus();
      resolve(dialog.returnValue === "yes");
    }, { once: true });
  });
}

// Asks "Delete <name>? This cannot be undone."; true when Delete is chosen.
function confirmDelete(name) {
  return askInDialog("confirm-dialog", "Delete " + name + "? This cannot be undone.",
    ["confirm-delete-btn", "Delete"], "confirm-cancel-btn");
}

// Standard Save / Clear / Delete wiring of an entry section; a delete names
// the entry through s.describe(the cells of its row in s.bodyId).
function wireEntrySection(s) {
  on(s.save, s.onSave);
  on(s.clear, async () => {
    await s.refresh();
    s.reset(true);
  });
  on(s.remove, async () => {
    if (noContest()) return;
    const number = value(s.numberInp);
    if (number === "none") return;
    // Named as its row shows it, not as the fields may since have been edited.
    const row = tableRowsOf(s.bodyId).find((tr) => tr.dataset.number === number);
    const name = row ? s.describe(Array.from(row.cells, (cell) => cell.textContent)) : "this entry";
    if (!(await confirmDelete(name))) return;
    await runChange(s.deleteCommand(number));
    await s.refresh();
    s.reset(true);
  });
}

// ---- Missing placings: from the score sheet rows (one per placing), the
// classes each contestant has no placing in while others of the division
// have one. Keyed by contestant number, and by division and name for
// listings that carry only names.
const MISSING_MARK = "*";
function missingPlacings(sheetRows) {
  const classesOf = new Map();
  const placedBy = new Map();
  for (const { division, contestant_name: name, contestant: number, class_id: classId } of sheetRows) {
    if (!classesOf.has(division)) classesOf.set(division, new Set());
    classesOf.get(division).add(classId);
    if (!placedBy.has(number)) placedBy.set(number, { division, name, classes: new Set() });
    placedBy.get(number).classes.add(classId);
  }
  const byNumber = new Map();
  const byName = new Map();
  for (const [number, c] of placedBy) {
    const lacking = Array.from(classesOf.get(c.division)).filter((id) => !c.classes.has(id))
      .sort((a, b) => Number(a) - Number(b));
    if (lacking.length === 0) continue;
    byNumber.set(number, lacking);
    byName.set(c.division + SEP + c.name, lacking);
  }
  return { byNumber, byName };
}

// The mark beside a name, read out as what it means.
function missingMark() {
  const mark = document.createElement("strong");
  mark.className = "missing-mark";
  mark.textContent = MISSING_MARK;
  mark.title = "No placing yet in a class that others in the division have";
  return mark;
}
