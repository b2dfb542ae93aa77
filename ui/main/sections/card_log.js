// ---- Card log: every card write the host recorded, newest first, with why
// a refused one was refused (as the phone was told).

// A refused write for a card that a phone had stored before it: someone else
// may have sent this contestant's card first.
function markDisputes(entries) {
  const stored = new Set();
  const disputed = new Set();
  for (let i = entries.length - 1; i >= 0; i -= 1) {  // oldest first
    const { kind, contestant, class_id: classNo, outcome } = entries[i];
    if (contestant === "" || classNo === "") continue;
    const card = kind + SEP + contestant + SEP + classNo;
    if (outcome === "stored") stored.add(card);
    else if (stored.has(card)) disputed.add(i);
  }
  return disputed;
}

// Addresses that stored placings for more than one contestant.
function sharedAddresses(entries) {
  const contestants = new Map();
  for (const { address, kind, contestant, outcome } of entries) {
    if (kind !== "placing" || outcome !== "stored") continue;
    if (!contestants.has(address)) contestants.set(address, new Set());
    contestants.get(address).add(contestant);
  }
  return new Set([...contestants].filter(([, set]) => set.size > 1).map(([address]) => address));
}

async function refreshCardLog() {
  if (noContest()) return;
  const entries = await hostApi.fetch_card_log();
  const body = $("card-log-body");
  const disputed = markDisputes(entries);
  const shared = sharedAddresses(entries);
  // The log holds up to thousands of rows: they are built as fillBody asks.
  window.Sortable.fillBody(body, entries.map((entry, index) => index), (index) => {
    const entry = entries[index];
    const row = makeRow([entry.time, entry.address, entry.kind, entry.contestant, entry.class_id,
      entry.value, entry.outcome, entry.reason]);
    if (disputed.has(index)) row.classList.add("card-log-dispute");
    if (shared.has(entry.address)) {
      row.cells[1].classList.add("card-log-shared");
      row.cells[1].title = "This address stored placings for more than one contestant.";
    }
    return row;
  });
  window.Sortable.reinitialize(body.closest("table"));
}

on("refresh-placings-table-btn", refreshCardLog);
