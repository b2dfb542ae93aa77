// ---- Start-up.
$("contest-name-inp").focus();
const zoomWarning = $("zoom-warning");
if (document.body.scrollWidth > window.innerWidth) {
  zoomWarning.classList.add("active");
  setTimeout(() => zoomWarning.classList.remove("active"), 10000);
}

// A page loaded while a contest is open (a reload, a second window) shows
// it as the open would have.
hostApi.fetch_open_contest().then(async (name) => {
  if (name === "" || !noContest()) return;
  $("contest-name").textContent = name;
  await refreshAll();
}, (error) => window.alert("Error: " + error.message));
