// ---- Rankings: one table per division and category, in the host's order.
// Each row names who is ranked (`name`) and one more thing (`other`).
const rankingKinds = {
  indiv: { command: "fetch_indiv_rankings", blockId: "indiv-rankings", tableClass: "rank-indiv-table",
    word: "Individual", headers: ["Rank", "Score", "Contestant", "Team"], marksMissing: true,
    name: (row) => row.contestant_name, other: (row) => row.team_name },
  team: { command: "fetch_team_rankings", blockId: "team-rankings", tableClass: "rank-team-table",
    word: "Team", headers: ["Rank", "Score", "Team", "Coach"],
    name: (row) => row.team_name, other: (row) => row.coach }
};

function newRankingTable(kind, division, category) {
  const table = document.createElement("table");
  table.className = kind.tableClass;
  table.setAttribute("data-sortable", "");
  table.createCaption().textContent = division === "None"
    ? kind.word + " " + category
    : kind.word + " " + division + " " + category;
  const headerRow = table.createTHead().insertRow();
  for (const text of kind.headers) {
    const th = document.createElement("th");
    th.textContent = text;
    headerRow.appendChild(th);
  }
  table.appendChild(document.createElement("tbody"));
  return table;
}

async function refreshRankings(kind) {
  if (noContest()) return;
  const [rows, sheets] = await Promise.all([hostApi[kind.command](),
    kind.marksMissing ? hostApi.fetch_score_sheets() : Promise.resolve([])]);
  const block = $(kind.blockId);
  const missing = missingPlacings(sheets).byName;
  if (kind.marksMissing) $("rankings-missing-note").classList.toggle("hidden", missing.size === 0);
  block.replaceChildren();
  if (rows.length === 0) return;
  const fragment = document.createDocumentFragment();
  let previousDivision = "";
  let previousCategory = "";
  let table = null;
  for (const row of rows) {
    const { division, category, rank, score } = row;
    const name = kind.name(row);
    if (table === null || division !== previousDivision || category !== previousCategory) {
      table = newRankingTable(kind, division, category);
      fragment.appendChild(table);
    }
    previousDivision = division;
    previousCategory = category;
    const line = makeRow([rank, score, name, kind.other(row)]);
    if (kind.marksMissing && missing.has(division + SEP + name)) line.cells[2].append(" ", missingMark());
    if (parseInt(rank, 10) > 10) line.classList.add("lower-score", "hidden");
    table.tBodies[0].appendChild(line);
  }
  block.appendChild(fragment);
  window.Sortable.reinitialize("table." + kind.tableClass);
}
const refreshIndivRankings = () => refreshRankings(rankingKinds.indiv);
const refreshTeamRankings = () => refreshRankings(rankingKinds.team);

on("rankings-show-hide-btn", () => {
  document.querySelectorAll(".lower-score").forEach((el) => el.classList.toggle("hidden"));
});
