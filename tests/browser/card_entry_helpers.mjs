// Keyboard steps on Card Entry, shared by its browser tests.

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
