// ---- Judging cards: a blank card for every contestant (or the one chosen
// in the Reports select), for a contest run on paper. Four cards stand in
// the quarters of a printed page; a card of more classes than a quarter
// holds with boxes big enough to write in takes half a page.
const CLASSES_IN_A_QUARTER = 12;
const PLACING_BOXES = 4;

function boxes(count, className) {
  const group = element("span", className);
  for (let i = 0; i < count; i += 1) group.appendChild(element("span", "card-box"));
  return group;
}

function judgingCard(contest, contestant, classes) {
  const card = element("div", "judging-card");
  card.dataset.contestant = contestant.number;
  card.appendChild(element("p", "card-contest", contest));
  const head = element("div", "card-head");
  head.append(element("p", "card-name", contestant.name), element("p", "card-number", contestant.number));
  card.appendChild(head);
  card.appendChild(element("p", "card-team",
    "Team: " + contestant.team_name + "\u2003Division: " + contestant.division_name));
  const rows = element("div", "card-classes");
  const heading = element("div", "card-row card-row-head");
  heading.append(element("span", "", "Class"), element("span", "", ""),
    element("span", "", "Placing"), element("span", "", "Reasons"));
  rows.appendChild(heading);
  for (const cls of classes) {
    const row = element("div", "card-row");
    row.dataset.class = cls.id;
    row.append(element("span", "card-class-number", cls.id), element("span", "card-class-name", cls.name),
      boxes(PLACING_BOXES, "card-placing"), boxes(1, "card-reasons"));
    rows.appendChild(row);
  }
  card.appendChild(rows);
  card.appendChild(element("p", "card-signature", "Signature"));
  return card;
}

// Builds the cards of every contestant, or of the one chosen, grouped into
// printed pages; false when there is none to print.
async function buildJudgingCards() {
  const [contestants, classes] = await Promise.all([hostApi.fetch_contestants(), hostApi.fetch_classes()]);
  const chosen = $("score-sheet-contestant-inp").value;
  const shown = contestants.filter((c) => chosen === "" || c.number === chosen)
    .sort((a, b) => Number(a.number) - Number(b.number));
  classes.sort((a, b) => Number(a.id) - Number(b.id));
  const box = $("judging-cards");
  const tall = classes.length > CLASSES_IN_A_QUARTER;
  box.classList.toggle("tall-cards", tall);
  box.style.setProperty("--card-classes", String(Math.max(classes.length, 1)));
  const perPage = tall ? 2 : 4;
  const contest = $("contest-name").textContent;
  const pages = [];
  for (let first = 0; first < shown.length; first += perPage) {
    const page = element("div", "card-page");
    for (const contestant of shown.slice(first, first + perPage)) {
      page.appendChild(judgingCard(contest, contestant, classes));
    }
    pages.push(page);
  }
  box.replaceChildren(...pages);
  return pages.length > 0;
}

on("print-judging-cards-btn", async () => {
  if (noContest()) return;
  if (!(await buildJudgingCards())) {
    window.alert("There are no contestants to print judging cards for.");
    return;
  }
  printOnly("print-judging-cards");
});

// The Reports select lists every contestant, since cards are printed
// before anyone has a placing; a score sheet shows only once there is one.
async function fillReportContestants() {
  const contestants = (await hostApi.fetch_contestants()).sort((a, b) => Number(a.number) - Number(b.number));
  const select = $("score-sheet-contestant-inp");
  const previous = select.value;
  const options = [makeOption("All contestants")];
  options[0].value = "";
  for (const { name, number } of contestants) {
    const option = makeOption(name + " (" + number + ")");
    option.value = number;
    options.push(option);
  }
  select.replaceChildren(...options);
  select.value = contestants.some((c) => c.number === previous) ? previous : "";
  narrowScoreSheets();
}
