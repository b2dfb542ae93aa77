// ---- Divisions.
const refreshDivisions = () => refreshTable({
  command: "fetch_divisions", bodyId: "divisions-body",
  number: (row) => row.number, cells: (row) => [row.name, row.team_size, row.number],
  dropdown: { id: "team-division-name-inp", number: (row) => row.number, text: (row) => row.name }
});

function resetDivision(full) {
  $("division-number-inp").value = "none";
  $("division-name-inp").value = "";
  if (full) $("division-team-size-inp").value = "3";
  $("division-name-inp").focus();
}

wireEntrySection({
  save: "save-division-btn", clear: "clear-division-btn", remove: "delete-division-btn",
  numberInp: "division-number-inp", refresh: refreshDivisions, reset: resetDivision,
  deleteCommand: hostApi.delete_division,
  bodyId: "divisions-body", describe: (cells) => cells[0],
  onSave: async () => {
    if (noContest()) return;
    const name = value("division-name-inp");
    if (name === "") return window.alert("Enter a division name.");
    await runChange(hostApi.save_division({ key: value("division-number-inp"), name,
      team_size: value("division-team-size-inp") }));
    await refreshDivisions();
    resetDivision(false);
  }
});
onRowClick("divisions-body", (number, cells) => {
  $("division-number-inp").value = number;
  $("division-name-inp").value = cells[0];
  $("division-team-size-inp").value = cells[1];
});
