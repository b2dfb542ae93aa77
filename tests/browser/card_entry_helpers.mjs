// Keyboard steps on Card Entry, shared by its browser tests and benchmark.

// Presses Tab (or Shift+Tab) until the focused element matches `selector`;
// a bounded number of presses, so a control that Tab never reaches fails.
export async function tabTo(session, selector, { back = false, limit = 80 } = {}) {
  const { page } = session;
  for (let i = 0; i <= limit; i += 1) {
    if (await page.evaluate((s) => document.activeElement !== null && document.activeElement.matches(s), selector)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.outerHTML.slice(0, 80));
  throw new Error(`${back ? 'Shift+' : ''}Tab never reached ${selector}; focus is on ${focused}`);
}

// Types a card into a Card Entry form whose number has the focus: the
// number, then each placing ("" is a class not on the card: Enter passes
// it by). Whole entries move on by themselves, so the focus ends on Save Card.
export async function typeCard(session, number, placings) {
  const { page } = session;
  await page.keyboard.type(number);
  for (const placing of placings) {
    if (placing === '') await page.keyboard.press('Enter');
    else await page.keyboard.type(placing);
  }
}

// An input's aria-invalid and the text of the note that describes it.
export function cardNotes(session, inputId) {
  return session.page.$eval(`#${inputId}`, (input) => [input.getAttribute('aria-invalid'),
    document.getElementById(input.getAttribute('aria-describedby')).textContent]);
}
