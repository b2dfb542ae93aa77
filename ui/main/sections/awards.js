// ---- Awards: per division, in the order the announcer reads them, from
// the lowest place called up to first, as the host lists them (built on the
// rankings); a first page names the winners.
const AWARD_HEADERS = ["Place", "Name", "Team", "Score", "Tie-break"];
const isValidPlaces = (text) => /^[1-9][0-9]?$/.test(text);

// "Senior: Individual Beef", or only the award in the division "None".
const awardTitle = (division, award) => (division === "None" ? "" : division + ": ") + award;
const teamOf = (row) => row.award.startsWith("Team") ? (row.coach === "" ? "" : "Coach: " + row.coach) : row.team;

function awardsSummary(rows) {
  const box = element("div", "awards-summary");
  box.appendChild(element("h2", "", "Winners"));
  const table = headedTable("awards-summary-table", ["Division", "Award", "Winner", "Team", "Score"]);
  const body = table.createTBody();
  for (const r of rows.filter((row) => row.rank === "1")) {
    const row = makeRow([r.division === "None" ? "" : r.division, r.award, r.name, teamOf(r), r.score]);
    if (r.place !== "1") row.cells[2].textContent = r.name + " (" + r.place + ")";
    body.appendChild(row);
  }
  box.appendChild(table);
  return box;
}

function awardsOfDivision(division, rows) {
  const box = element("div", "awards-division");
  box.dataset.division = division;
  box.appendChild(element("h2", "", division === "None" ? "Awards" : division + " Awards"));
  let table = null;
  let award = "";
  for (const r of rows) {
    if (table === null || r.award !== award) {
      award = r.award;
      table = headedTable("awards-table", AWARD_HEADERS);
      table.dataset.award = award;
      table.createCaption().textContent = awardTitle(division, award);
      table.createTBody();
      box.appendChild(table);
    }
    const row = makeRow([r.place, r.name, teamOf(r), r.score, r.tie_break]);
    table.tBodies[0].appendChild(row);
  }
  return box;
}

async function refreshAwards() {
  if (noContest()) return false;
  const places = value("awards-places-inp");
  if (!isValidPlaces(places)) {
    window.alert("Enter a number of places from 1 to 99.");
    return false;
  }
  const rows = await hostApi.fetch_awards(places);
  const divisions = new Map();
  for (const r of rows) {
    if (!divisions.has(r.division)) divisions.set(r.division, []);
    divisions.get(r.division).push(r);
  }
  const parts = rows.length ? [awardsSummary(rows)] : [];
  for (const [division, list] of divisions) parts.push(awardsOfDivision(division, list));
  $("awards").replaceChildren(...parts);
  return rows.length > 0;
}

// A number of places that will not do is said when Print Awards is pressed.
$("awards-places-inp").addEventListener("change", () => {
  if (isValidPlaces(value("awards-places-inp"))) refreshAwards();
});
on("print-awards-btn", async () => {
  if (noContest()) return;
  if (await refreshAwards()) printOnly("print-awards");
  else if (isValidPlaces(value("awards-places-inp"))) window.alert("There are no awards yet: no placing has been scored.");
});

