// ---- Reasons sheets: the contestants of a class dealt into reasons rooms
// by the seed the host keeps for the class, one sheet a room, in the order
// of speaking, with a box for each score.
const REASONS_SHEET_HEADERS = ["Order", "Cont. No.", "Contestant", "Score"];

// The classes the select offers, asked of the host each time the Reports
// section opens, as its other parts are.
let reasonsClasses = [];
const className = (id) => (reasonsClasses.find((c) => c.id === id) || { name: "" }).name;

function reasonsSheet(cls, name, room, rows) {
  const { seed, rooms } = rows[0];
  const sheet = element("div", "reasons-sheet");
  sheet.dataset.room = room;
  sheet.appendChild(element("h2", "", "Reasons Sheet: Class " + cls + ", " + name));
  const heading = element("p", "reasons-sheet-heading");
  for (const text of ["Room " + room + " of " + rooms, "Seed " + seed, "Judge:"]) {
    heading.appendChild(element("span", "", text));
  }
  sheet.appendChild(heading);
  const table = headedTable("reasons-sheet-table", REASONS_SHEET_HEADERS);
  const body = table.createTBody();
  for (const r of rows) {
    const row = makeRow([r.order, r.contestant, r.contestant_name, ""]);
    row.dataset.contestant = r.contestant;
    row.cells[3].appendChild(element("span", "score-box"));
    body.appendChild(row);
  }
  sheet.appendChild(table);
  sheet.appendChild(element("p", "reasons-sheet-order",
    "Contestants speak in this order. Write each score, 0 to 50, in its box."));
  return sheet;
}

// Shows the chosen class's sheets as its stored draw deals them; the
// answer's rows, [] when none is chosen or it has no draw yet.
async function showReasonsSheets() {
  const cls = $("reasons-class-inp").value;
  const note = $("reasons-sheets-note");
  if (cls === "") {
    $("reasons-sheets").replaceChildren();
    note.textContent = "";
    return [];
  }
  const rows = await hostApi.fetch_reasons_sheets(cls);
  const rooms = new Map();
  for (const r of rows) {
    if (!rooms.has(r.room)) rooms.set(r.room, []);
    rooms.get(r.room).push(r);
  }
  const name = className(cls);
  $("reasons-sheets").replaceChildren(...Array.from(rooms, ([room, list]) => reasonsSheet(cls, name, room, list)));
  if (rows.length === 0) {
    note.textContent = "Class " + cls + " has not been dealt into reasons rooms yet.";
  } else {
    $("reasons-rooms-inp").value = rows[0].rooms;
    note.textContent = "Class " + cls + " is dealt into " + rows[0].rooms + (rows[0].rooms === "1" ? " room" : " rooms") +
      " with seed " + rows[0].seed + ".";
  }
  return rows;
}

async function refreshReasonsSheets() {
  reasonsClasses = classesByNumber(await hostApi.fetch_classes());
  fillClassSelect($("reasons-class-inp"), reasonsClasses);
  await showReasonsSheets();
}

$("reasons-class-inp").addEventListener("change", showReasonsSheets);

// Deals the chosen class by `command` (keeping or drawing the seed); the
// rows of its sheets, or null when nothing was dealt.
async function dealReasonsRooms(command) {
  if (noContest()) return null;
  const cls = $("reasons-class-inp").value;
  if (cls === "") {
    window.alert("Choose a class for the reasons sheets.");
    return null;
  }
  const outcome = await runChange(hostApi[command]({ class_id: cls, rooms: $("reasons-rooms-inp").value }));
  if (!outcome.ok) return null;
  const rows = await showReasonsSheets();
  // Sheet Entry on the Placings section follows the new deal.
  if ($("sheet-entry-class-inp").value === cls) await loadSheetClass();
  if (rows.length === 0) {
    window.alert("There are no contestants to deal into reasons rooms.");
    return null;
  }
  return rows;
}

on("print-reasons-sheets-btn", async () => {
  if (await dealReasonsRooms("save_reasons_rooms")) printOnly("print-reasons-sheets");
});
on("shuffle-reasons-btn", () => dealReasonsRooms("shuffle_reasons_rooms"));
