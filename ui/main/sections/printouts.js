// ---- The paper contest's parts: the printouts of the Reports section
// (judging cards, reasons sheets, awards) and Sheet Entry on Placings.

// The classes as the host lists them, by number.
const classesByNumber = (classes) => classes.map(({ id, name }) => ({ id, name }))
  .sort((a, b) => Number(a.id) - Number(b.id));

// Refills a select with `classes` ({ id, name }, by number), keeping the one
// chosen; the first option chooses none.
function fillClassSelect(select, classes = classesListed()) {
  const previous = select.value;
  const options = [makeOption("")];
  for (const { id, name } of classes) {
    const option = makeOption(id + ": " + name);
    option.value = id;
    options.push(option);
  }
  select.replaceChildren(...options);
  select.value = classes.some((c) => c.id === previous) ? previous : "";
}

// The printouts' parts of the Reports section, brought up to date with it.
async function refreshPrintouts() {
  if (noContest()) return;
  await fillReportContestants();
  await refreshReasonsSheets();
  if (isValidPlaces(value("awards-places-inp"))) await refreshAwards();
}
