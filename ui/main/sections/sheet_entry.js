// ---- Sheet Entry on the Placings section: the reasons scores of one room's
// reasons sheet, in the sheet's order, each checked as it is typed, all
// saved together or none.
const SHEET_WRONG_SCORE = "Not a reasons score: a whole number from 0 to 50.";
const SHEET_NO_PLACING = "No placing in this class, and a reasons score needs one.";

// The chosen class's rows, every room, as the host dealt them.
let sheetRows = [];

// A score that no further digit could make another valid one: 0, 6 to 9,
// or two digits.
const isCompleteReasons = (text) => isValidReasons(text) && (text.length === 2 || text === "0" || text >= "6");
const sheetInputs = () => Array.from($("sheet-entry-body").querySelectorAll("input"));

function sheetStatus(text) {
  $("sheet-entry-status").textContent = text;
}

// What keeps an input's score from being saved ("" when nothing), shown
// beside it.
function markSheetInput(input) {
  const text = input.value.trim();
  let problem = "";
  if (text !== "" && !isValidReasons(text)) problem = SHEET_WRONG_SCORE;
  else if (text !== "" && input.dataset.placed !== "true") problem = SHEET_NO_PLACING;
  $(input.getAttribute("aria-describedby")).textContent = problem;
  input.setAttribute("aria-invalid", problem === "" ? "false" : "true");
  return problem;
}

function sheetEntryRow(r) {
  const row = makeRow([r.order, r.contestant, ""]);
  row.dataset.contestant = r.contestant;
  const label = element("label", "", r.contestant_name);
  label.htmlFor = "sheet-entry-score-" + r.contestant;
  row.cells[2].appendChild(label);
  const input = element("input");
  input.type = "text";
  input.inputMode = "numeric";
  input.id = "sheet-entry-score-" + r.contestant;
  input.dataset.contestant = r.contestant;
  input.dataset.placed = r.placing === "" ? "false" : "true";
  input.dataset.stored = r.reasons;
  input.setAttribute("aria-label", "Reasons score of " + r.contestant + " " + r.contestant_name);
  input.setAttribute("aria-describedby", "sheet-entry-mark-" + r.contestant);
  const cell = element("td");
  cell.appendChild(input);
  const mark = element("td", "sheet-entry-mark");
  mark.id = "sheet-entry-mark-" + r.contestant;
  row.append(cell, element("td", "sheet-entry-stored", r.placing === "" ? "no placing" : r.reasons), mark);
  return row;
}

function fillSheetRoom() {
  const room = $("sheet-entry-room-inp").value;
  const rows = sheetRows.filter((r) => r.room === room);
  $("sheet-entry-body").replaceChildren(...rows.map(sheetEntryRow));
  $("sheet-entry-table").classList.toggle("hidden", rows.length === 0);
  if (room !== "" && rows.length === 0) $("sheet-entry-note").textContent = "No contestant speaks in room " + room + ".";
}

// Loads the chosen class's draw and shows the chosen room (the first when
// the one chosen before is gone).
async function loadSheetClass() {
  const cls = $("sheet-entry-class-inp").value;
  sheetRows = cls === "" || noContest() ? [] : await hostApi.fetch_reasons_sheets(cls);
  const rooms = sheetRows.length ? Number(sheetRows[0].rooms) : 0;
  const select = $("sheet-entry-room-inp");
  const previous = select.value;
  select.replaceChildren(...Array.from({ length: rooms }, (_, i) => makeOption(String(i + 1))));
  if (rooms) select.value = Number(previous) >= 1 && Number(previous) <= rooms ? previous : "1";
  $("sheet-entry-note").textContent = cls === "" ? "" : rooms === 0
    ? "Class " + cls + " has not been dealt into reasons rooms yet. Print its reasons sheets on the Reports page first."
    : "Class " + cls + ", dealt into " + rooms + (rooms === 1 ? " room" : " rooms") + " with seed " + sheetRows[0].seed + ".";
  fillSheetRoom();
}

function moveOnInSheet(input) {
  const inputs = sheetInputs();
  const next = inputs[inputs.indexOf(input) + 1];
  if (next) {
    next.focus();
    next.select();
  } else {
    $("save-sheet-entry-btn").focus();
  }
}

$("sheet-entry-body").addEventListener("input", (event) => {
  const input = event.target;
  if (input.tagName !== "INPUT") return;
  if (markSheetInput(input) === "" && isCompleteReasons(input.value.trim())) moveOnInSheet(input);
});
$("sheet-entry-body").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.target.tagName !== "INPUT") return;
  event.preventDefault();
  markSheetInput(event.target);
  moveOnInSheet(event.target);
});
$("sheet-entry-class-inp").addEventListener("change", async () => {
  sheetStatus("");
  await loadSheetClass();
});
$("sheet-entry-room-inp").addEventListener("change", () => {
  sheetStatus("");
  fillSheetRoom();
});
// Enter on a select goes on to the next field, as in the rest of the form.
for (const [id, next] of [["sheet-entry-class-inp", () => $("sheet-entry-room-inp")],
  ["sheet-entry-room-inp", () => sheetInputs()[0] || $("save-sheet-entry-btn")]]) {
  $(id).addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    next().focus();
  });
}

// Asks whether scores already stored may be replaced, in a dialog of the
// page's own; true for Replace.
function confirmSheetReplace(inputs) {
  return askInDialog("sheet-entry-dialog", "Replace the stored reasons scores? " + inputs.map((input) =>
    input.dataset.contestant + ": " + input.dataset.stored + " with " + input.value.trim()).join("; ") + ".",
  ["sheet-entry-replace-btn", "Replace"], "sheet-entry-cancel-btn");
}

on("save-sheet-entry-btn", async () => {
  if (noContest()) return;
  const cls = $("sheet-entry-class-inp").value;
  const room = $("sheet-entry-room-inp").value;
  const inputs = sheetInputs();
  if (cls === "" || room === "" || inputs.length === 0) return sheetStatus("Choose a class and a room first.");
  const wrong = inputs.filter((input) => markSheetInput(input) !== "");
  if (wrong.length) {
    sheetStatus("Nothing was saved. Correct or clear the marked scores first.");
    wrong[0].focus();
    return;
  }
  const entered = inputs.filter((input) => input.value.trim() !== "");
  if (entered.length === 0) {
    sheetStatus("Enter at least one reasons score.");
    inputs[0].focus();
    return;
  }
  const replaced = entered.filter((input) => input.dataset.stored !== "" && input.dataset.stored !== input.value.trim());
  if (replaced.length && !(await confirmSheetReplace(replaced))) return;
  const scores = entered.map((input) => input.dataset.contestant + "=" + input.value.trim()).join(",");
  try {
    await hostApi.save_reasons_sheet({ class_id: cls, scores });
  } catch (error) {
    sheetStatus(error.message);
    return;
  }
  await loadSheetClass();
  sheetStatus("Saved " + entered.length + (entered.length === 1 ? " reasons score" : " reasons scores") +
    " of room " + room + ", class " + cls + ".");
  await refreshPlacingTables();
  $("sheet-entry-room-inp").focus();
});

// The class list follows the Classes section's table, as the submission
// grid does, at no request of its own.
followTables(["classes-body"], () => {
  const select = $("sheet-entry-class-inp");
  const previous = select.value;
  fillClassSelect(select);
  if (select.value !== previous) loadSheetClass();
});
