// ---- Card Entry: a whole paper judging card typed in at once, by the
// keyboard alone: the contestant number, then one placing a class in class
// order. A complete entry moves on by itself, Enter and Tab move on too, and
// every entry is checked as it is typed and marked beside its input. With
// double keying on (the Contest section), a card counts only once two
// keyings agree; the host keeps the first out of sight of the second.

// The card state of each contestant with one, for the submission grid:
// "keyed once", "in dispute" or "verified".
const cardStates = new Map();
let doubleKeying = false;

const CARD_ENTRY_MODES = {
  off: "Type a judging card's contestant number, then its placings in class order. Each card counts as soon as it is saved.",
  on: "Double keying is on: each card is typed in twice, by two people or at two times, without looking at the first keying. A card counts once two keyings agree.",
};
const NOTE_WRONG_PLACING = "Not a placing: the digits 1 to 4 once each, or 0.";
const NOTE_SHORT_PLACING = "A placing has four digits.";
const NOTE_WRONG_NUMBER = "A contestant number has four digits.";
const NOTE_NO_CONTESTANT = "No contestant has this number.";
const NOTE_DIFFERS = "The keyings differ here: check the paper card.";

const cardEntryNumber = () => $("card-entry-contestant-inp");
const cardEntryInputs = () => Array.from($("card-entry-classes-body").querySelectorAll("input[data-class-id]"));
const noteOf = (input) => $(input.getAttribute("aria-describedby"));

// What a placing entry is so far: "empty" (the class is not on the card),
// "valid", "partial" (it may still become one) or "wrong".
function placingState(text) {
  if (text === "") return "empty";
  if (text === "0" || isValidPlacing(text)) return "valid";
  if (/^[1-4]{1,3}$/.test(text) && new Set(text).size === text.length) return "partial";
  return "wrong";
}

// Says `text` beside the input; a wrong entry is also marked invalid, so a
// screen reader tells it with the input.
function setNote(input, text, kind) {
  const note = noteOf(input);
  note.textContent = text;
  note.classList.remove("wrong", "stored", "differ");
  if (kind) note.classList.add(kind);
  if (kind === "wrong") input.setAttribute("aria-invalid", "true");
  else input.removeAttribute("aria-invalid");
}

function setCardEntryStatus(text) {
  $("card-entry-status").textContent = text;
}

// One row a class: its number and name as the input's label, the input,
// and the note beside it. Typed values stay when the classes are built again.
function buildCardEntryClasses() {
  const body = $("card-entry-classes-body");
  const classes = classesListed();
  const shown = cardEntryInputs().map((input) => input.dataset.classId);
  if (shown.join(SEP) === classes.map((c) => c.id).join(SEP)) return;
  const typed = new Map(cardEntryInputs().map((input) => [input.dataset.classId, input.value]));
  body.replaceChildren(...classes.map(({ id, name }) => {
    const row = document.createElement("tr");
    const label = document.createElement("label");
    label.htmlFor = "card-entry-class-" + id;
    const number = document.createElement("span");
    number.className = "card-entry-class-no";
    number.textContent = id;
    label.append(number, name);
    const input = document.createElement("input");
    input.type = "text";
    input.id = "card-entry-class-" + id;
    input.dataset.classId = id;
    input.inputMode = "numeric";
    input.autocomplete = "off";
    input.value = typed.get(id) || "";
    input.setAttribute("aria-describedby", "card-entry-class-" + id + "-note");
    const note = document.createElement("td");
    note.id = "card-entry-class-" + id + "-note";
    note.className = "card-entry-note";
    const labelCell = document.createElement("td");
    labelCell.appendChild(label);
    const inputCell = document.createElement("td");
    inputCell.appendChild(input);
    row.append(labelCell, inputCell, note);
    return row;
  }));
}

// The contestant of a number, from the Contestants table the page holds.
function contestantOf(number) {
  const row = tableRowsOf("contestants-body").find((tr) => tr.cells[3].textContent === number);
  return row ? { name: row.cells[2].textContent, team: row.cells[1].textContent } : null;
}

// Checks the number and names its contestant beside it; the contestant, or
// null. `leaving`: the number is done, so a short one is wrong too.
function checkCardContestant(leaving) {
  const input = cardEntryNumber();
  const text = input.value.trim();
  setNote(input, "", "");
  if (text === "") return null;
  if (!/^[0-9]{1,4}$/.test(text) || (leaving && text.length < 4)) {
    setNote(input, NOTE_WRONG_NUMBER, "wrong");
    return null;
  }
  if (text.length < 4) return null;
  const contestant = contestantOf(text);
  if (!contestant) {
    setNote(input, NOTE_NO_CONTESTANT, "wrong");
    return null;
  }
  setNote(input, contestant.name + ", " + contestant.team, "");
  return contestant;
}

// Checks one placing entry and marks it; true when it may be saved.
function checkCardPlacing(input, leaving) {
  const state = placingState(input.value.trim());
  if (state === "wrong" || (leaving && state === "partial")) {
    setNote(input, state === "wrong" ? NOTE_WRONG_PLACING : NOTE_SHORT_PLACING, "wrong");
    return false;
  }
  // A note of the host's (a stored placing, keyings that differ) stays
  // until the next save; a mark of the page's goes once the entry is fine.
  if (input.getAttribute("aria-invalid") === "true") setNote(input, "", "");
  return state !== "partial";
}

// The next input after `from`, or Save Card after the last.
function moveOnInCard(from) {
  const order = [cardEntryNumber(), ...cardEntryInputs()];
  const next = order[order.indexOf(from) + 1];
  (next || $("save-card-entry-btn")).focus();
}

function leaveReplacing() {
  $("replace-card-entry-btn").classList.add("hidden");
}

// Ready for the next card: everything emptied, the cursor in the number.
function resetCardEntry() {
  leaveReplacing();
  cardEntryNumber().value = "";
  setNote(cardEntryNumber(), "", "");
  for (const input of cardEntryInputs()) {
    input.value = "";
    setNote(input, "", "");
  }
  cardEntryNumber().focus();
}

async function refreshCardStates() {
  if (noContest()) return;
  const rows = await hostApi.fetch_card_keyings();
  cardStates.clear();
  for (const { contestant, state } of rows) cardStates.set(contestant, state);
  buildPlacingsGrid();
}

// The contest's setting and the cards' states, as the host keeps them.
async function refreshCardEntry() {
  if (noContest()) return;
  doubleKeying = (await hostApi.fetch_double_keying()) === "on";
  $("double-entry-inp").checked = doubleKeying;
  $("card-entry-mode").textContent = CARD_ENTRY_MODES[doubleKeying ? "on" : "off"];
  await refreshCardStates();
}

async function refreshAfterCard() {
  await refreshPlacingTables();
  await refreshCardStates();
  await refreshCardLog();
}

// Checks the whole card; the first input that is not right, or null.
function firstWrongOnCard() {
  let first = checkCardContestant(true) ? null : cardEntryNumber();
  if (first && cardEntryNumber().value.trim() === "") setNote(first, "Enter a contestant number.", "wrong");
  for (const input of cardEntryInputs()) {
    if (!checkCardPlacing(input, true) && !first) first = input;
  }
  return first;
}

// Shows each stored placing that the card would replace beside its input.
function showStoredPlacings(card, rows) {
  const stored = new Map(rows.map((row) => [row.class_id, row.stored]));
  const others = card.filter(({ class_id: id, placing }) => placing !== "" && stored.get(id) !== "" &&
    stored.get(id) !== undefined && stored.get(id) !== placing);
  for (const { class_id: id } of others) setNote($("card-entry-class-" + id), "Stored: " + stored.get(id), "stored");
  return others.length > 0;
}

// After a keying that agreed with none: the classes that differ are marked,
// and the card is typed once more from the paper, without its earlier values.
function showDispute(rows) {
  for (const input of cardEntryInputs()) {
    input.value = "";
    setNote(input, "", "");
  }
  const differing = rows.filter((row) => row.keyings === "differ").map((row) => $("card-entry-class-" + row.class_id));
  for (const input of differing) setNote(input, NOTE_DIFFERS, "differ");
  (cardEntryInputs()[0] || cardEntryNumber()).focus();
}

async function saveCardEntry(replace) {
  if (noContest()) return;
  leaveReplacing();
  const wrong = firstWrongOnCard();
  if (wrong) {
    setCardEntryStatus("Correct the marked entries. Nothing was saved.");
    wrong.focus();
    return;
  }
  const contestant = cardEntryNumber().value.trim();
  const card = cardEntryInputs().map((input) => ({ class_id: input.dataset.classId, placing: input.value.trim() }));
  if (card.every(({ placing }) => placing === "")) {
    setCardEntryStatus("Enter at least one placing. Nothing was saved.");
    (cardEntryInputs()[0] || cardEntryNumber()).focus();
    return;
  }
  const name = contestantOf(contestant).name;
  let answer;
  try {
    answer = await (replace ? hostApi.replace_judging_card : hostApi.save_judging_card)({ contestant, classes: card });
  } catch (error) {
    setCardEntryStatus("Error: " + error.message);
    return;
  }
  const rows = answer === "" ? [] : await hostApi.fetch_judging_card(contestant);
  if (!replace && showStoredPlacings(card, rows)) {
    // Nothing was written: the organiser compares and says yes, or corrects.
    setCardEntryStatus(answer);
    $("replace-card-entry-btn").classList.remove("hidden");
    $("replace-card-entry-btn").focus();
    return;
  }
  await refreshAfterCard();
  if (cardStates.get(contestant) === "in dispute" && rows.some((row) => row.keyings === "differ")) {
    setCardEntryStatus(answer);
    showDispute(rows);
    return;
  }
  setCardEntryStatus(answer || "The card of contestant " + contestant + ", " + name + ", is saved.");
  resetCardEntry();
}

cardEntryNumber().addEventListener("input", () => {
  leaveReplacing();
  if (checkCardContestant(false) && cardEntryNumber().value.trim().length === 4) moveOnInCard(cardEntryNumber());
});
cardEntryNumber().addEventListener("change", () => checkCardContestant(true));

const cardEntryBody = $("card-entry-classes-body");
cardEntryBody.addEventListener("input", (event) => {
  if (!event.target.matches("input[data-class-id]")) return;
  leaveReplacing();
  const input = event.target;
  if (noteOf(input).classList.contains("stored")) setNote(input, "", "");
  if (checkCardPlacing(input, false) && placingState(input.value.trim()) === "valid") moveOnInCard(input);
});
cardEntryBody.addEventListener("change", (event) => {
  if (event.target.matches("input[data-class-id]")) checkCardPlacing(event.target, true);
});
// Enter moves on as Tab does; the number waits until it names a contestant.
$("card-entry").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.target.tagName !== "INPUT") return;
  event.preventDefault();
  const input = event.target;
  if (input === cardEntryNumber()) {
    if (checkCardContestant(true)) moveOnInCard(input);
    return;
  }
  checkCardPlacing(input, true);
  moveOnInCard(input);
});
on("save-card-entry-btn", () => saveCardEntry(false));
on("replace-card-entry-btn", () => saveCardEntry(true));
$("replace-card-entry-btn").addEventListener("keydown", (event) => {
  if (event.key !== "Escape") return;
  leaveReplacing();
  (cardEntryInputs().find((input) => noteOf(input).classList.contains("stored")) || cardEntryNumber()).focus();
});
on("clear-card-entry-btn", () => {
  setCardEntryStatus("");
  resetCardEntry();
});
on("refresh-placings-table-btn", refreshCardStates);
followTables(["classes-body"], buildCardEntryClasses);

// ---- Double keying, the Contest section's setting.

// Asks before double keying goes off, saying what happens to the cards that
// wait; true when the organiser turns it off.
function confirmDoubleKeyingOff(keyedOnce, inDispute) {
  const cards = (count) => (count === 1 ? "1 card" : count + " cards");
  let question = "Turn double keying off? From now on each card counts as soon as it is saved.";
  if (keyedOnce > 0) question += " " + cards(keyedOnce) + " keyed once will count as keyed.";
  if (inDispute > 0) question += " " + cards(inDispute) + " in dispute will count only when keyed again.";
  return askInDialog("double-keying-dialog", question, ["confirm-double-keying-off-btn", "Turn Off"],
    "cancel-double-keying-off-btn", $("double-entry-inp"));
}

$("double-entry-inp").addEventListener("change", async () => {
  const box = $("double-entry-inp");
  $("double-entry-note").textContent = "";
  if (noContest()) {
    box.checked = false;
    window.alert("Create or open a contest first.");
    return;
  }
  if (!box.checked) {
    await refreshCardStates();
    const states = Array.from(cardStates.values());
    const keyedOnce = states.filter((state) => state === "keyed once").length;
    const inDispute = states.filter((state) => state === "in dispute").length;
    if (!(await confirmDoubleKeyingOff(keyedOnce, inDispute))) {
      box.checked = true;
      return;
    }
  }
  const outcome = await runChange(hostApi.save_double_keying(box.checked ? "on" : "off"));
  if (outcome.ok) $("double-entry-note").textContent = outcome.result;
  await refreshCardEntry();
  if (!doubleKeying) await refreshPlacingTables();
});
