// ---- Wi-Fi: the addresses work with or without an open contest; the
// judges' code belongs to the open contest.
on("wifi-address-btn", async () => {
  // No row: no network address was found.
  const [lines] = await hostApi.fetch_wifi_addresses();
  $("wifi-no-address").classList.toggle("hidden", lines !== undefined);
  const blocks = [[$("placing-qrcode"), "placing_line", "placing_qr"],
    [$("reasons-qrcode"), "reasons_line", "reasons_qr"]];
  for (const [block, line, svg] of blocks) {
    block.replaceChildren();
    if (lines === undefined) continue;
    // The card line is shown as text; the host's SVG is the QR code's markup.
    block.insertAdjacentHTML("beforeend", lines[svg]);
    block.insertBefore(document.createTextNode(lines[line]), block.firstChild);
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
