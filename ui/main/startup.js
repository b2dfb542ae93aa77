// ---- Start-up.
$("contest-name-inp").focus();
const zoomWarning = $("zoom-warning");
if (document.body.scrollWidth > window.innerWidth) {
  zoomWarning.classList.add("active");
  setTimeout(() => zoomWarning.classList.remove("active"), 10000);
}
// Printed pages name the open contest in their top margin (see @page).
const cssString = (text) => '"' + text.replace(/[\\"]/g, "\\$&").replace(/\n/g, "\\A ") + '"';
function nameContestInPrint() {
  const heading = noContest() ? "" : "Contest: " + $("contest-name").textContent;
  document.documentElement.style.setProperty("--contest-heading", cssString(heading));
}
new MutationObserver(nameContestInPrint).observe($("contest-name"), { childList: true, characterData: true, subtree: true });
nameContestInPrint();

// A page loaded while a contest is open (a reload, a second window) shows
// it as the open would have.
hostApi.fetch_open_contest().then(async (name) => {
  if (name === "" || !noContest()) return;
  $("contest-name").textContent = name;
  await refreshAll();
}, (error) => window.alert("Error: " + error.message));
