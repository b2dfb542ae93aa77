// ---- Wi-Fi: the addresses work with or without an open contest; the
// judges' code belongs to the open contest.
on("wifi-address-btn", async () => {
  const fields = (await hostApi.fetch_wifi_addresses()).split(SEP);
  const found = fields[0] !== "";
  $("wifi-no-address").classList.toggle("hidden", found);
  const blocks = [[$("placing-qrcode"), fields[0], fields[1]], [$("reasons-qrcode"), fields[2], fields[3]]];
  for (const [block, line, svg] of blocks) {
    block.replaceChildren();
    if (!found) continue;
    // The card line is shown as text; the host's SVG is the QR code's markup.
    block.insertAdjacentHTML("beforeend", svg || "");
    block.insertBefore(document.createTextNode(line || ""), block.firstChild);
  }
  showJudgesCode(noContest() ? "" : await hostApi.fetch_judges_code());
});

// Shows `code` beside the Reasons Card line; "" hides the line.
function showJudgesCode(code) {
  $("judges-code").textContent = code;
  $("judges-code-line").classList.toggle("hidden", code === "");
}

on("new-judges-code-btn", async () => {
  if (noContest()) return;
  showJudgesCode(await hostApi.renew_judges_code());
});
