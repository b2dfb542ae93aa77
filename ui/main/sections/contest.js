// ---- Contest.
on("create-contest-btn", async () => {
  if (!noContest()) return;
  const name = value("contest-name-inp");
  if (name === "") {
    window.alert("Enter a contest name.");
    return;
  }
  // The page reads "None" as "no contest open", so that name can't be used.
  if (name === "None") {
    window.alert("Choose another contest name.");
    return;
  }
  const outcome = await runChange(hostApi.create_contest(name));
  if (!outcome.ok) return;
  $("contest-name").textContent = name;
  $("contest-name-inp").value = "";
  $("create-contest-btn").blur();
  await refreshBackupStatus();
});

on("open-contest-btn", async () => {
  // With a contest open the host refuses and says how to switch.
  const outcome = await runChange(hostApi.open_contest());
  // "None": the dialog was cancelled, and whatever was open stays open.
  if (outcome.ok && outcome.result !== "None") {
    $("contest-name").textContent = outcome.result;
    $("open-contest-btn").blur();
  }
  await refreshAll();
});

// ---- Backups.
async function refreshBackupStatus() {
  if (noContest()) return;
  let status;
  try {
    [status] = await hostApi.fetch_backup_status();
  } catch (error) {
    return;
  }
  const { made, path, problem } = status || {};
  let text = "No backup of this contest was found in its Backups folder.";
  if (made) {
    const [day, time] = made.split(" ");
    text = "The last backup was made on " + day + " at " + time + ".";
  }
  if (problem) text += " The last automatic backup failed: " + problem;
  $("backup-status").textContent = text;
  $("backup-status").title = path || "";
}

on("backup-to-btn", async () => {
  if (noContest()) {
    window.alert("Create or open a contest first.");
    return;
  }
  const outcome = await runChange(hostApi.backup_contest_to_chosen_folder());
  if (outcome.ok && outcome.result !== "None") window.alert("The contest was backed up to " + outcome.result + ".");
  $("backup-to-btn").blur();
  await refreshBackupStatus();
});

// Automatic backups happen behind the page's back; the line keeps up.
setInterval(refreshBackupStatus, 60000);

async function refreshAll() {
  await refreshBackupStatus();
  await refreshDivisions();
  await refreshTeams();
  await refreshContestants();
  await refreshContestantCounts();
  await refreshClassTypes();
  await refreshClasses();
  await refreshPlacings();
  await refreshPlacingCounts();
}
