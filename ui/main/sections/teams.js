// ---- Teams.
const refreshTeams = () => refreshTable({
  command: "fetch_teams", bodyId: "teams-body",
  number: (row) => row.number, cells: (row) => [row.division_name, row.name, row.type, row.coach, row.number],
  dropdown: { id: "contestant-division-team-name-inp", number: (row) => row.number,
    text: (row) => row.division_name + " " + row.name }
});

function resetTeam(full) {
  $("team-number-inp").value = "none";
  $("team-name-inp").value = "";
  $("team-coach-name-inp").value = "";
  if (full) {
    $("team-division-name-inp").value = "";
    $("team-type-inp").value = "Team";
    $("team-division-name-inp").focus();
  } else {
    $("team-name-inp").focus();
  }
}

wireEntrySection({
  save: "save-team-btn", clear: "clear-team-btn", remove: "delete-team-btn",
  numberInp: "team-number-inp", refresh: refreshTeams, reset: resetTeam,
  deleteCommand: hostApi.delete_team,
  bodyId: "teams-body", describe: (cells) => cells[1],
  onSave: async () => {
    if (noContest()) return;
    const division = selectedNumber("team-division-name-inp");
    if (division === null) return window.alert("Select a division name.");
    const name = value("team-name-inp");
    if (name === "") return window.alert("Enter a team name.");
    await runChange(hostApi.save_team({ key: value("team-number-inp"), division, name,
      type: value("team-type-inp"), coach: value("team-coach-name-inp") }));
    await refreshTeams();
    resetTeam(false);
  }
});
onRowClick("teams-body", (number, cells) => {
  $("team-number-inp").value = number;
  $("team-division-name-inp").value = cells[0];
  $("team-name-inp").value = cells[1];
  $("team-type-inp").value = cells[2];
  $("team-coach-name-inp").value = cells[3];
});
