// Card Entry on the Placings section and double keying, in headless
// Chromium against the real ringtally-host. Cards are typed with the
// keyboard alone: the test focuses nothing itself after the first Tab; it
// types, presses Enter, Tab and Escape, and looks at where the focus is.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser } from './host_bridge.mjs';
import {
  withOpenPage, press, go, rows, textOf, focusedId, createContest, saveDivision, saveTeam, saveContestants,
  saveClassType, saveClass, savePlacing, tabTo,
} from './main_helpers.mjs';
import { typeCard, cardNotes } from './card_entry_helpers.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const withPage = (body) => withOpenPage(browser, {}, body);

// Division Junior, team Blue with Ann, Bob, Cy and Di (1011 to 1014), and
// two cattle classes judged 1234 with cuts 253, so a placing's score is one
// of the worked examples (1234 50, 2134 48, 1243 47, 1324 45, 2143 45,
// 4321 15). Leaves the page on Placings.
async function setUpContest(s) {
  await createContest(s, 'Paper Day');
  await go(s, 'divisions');
  await saveDivision(s, 'Junior', '3');
  await go(s, 'teams');
  await saveTeam(s, 'Junior', 'Blue');
  await go(s, 'contestants');
  await saveContestants(s, 'Junior Blue', 'Ann, Bob, Cy, Di');
  await go(s, 'class-types');
  await saveClassType(s, 'Cattle');
  await go(s, 'classes');
  await saveClass(s, 'Cattle', 'Angus', '1234', '253');
  await saveClass(s, 'Cattle', 'Hereford', '1234', '253');
  await go(s, 'placings');
}

const status = (s) => textOf(s, 'card-entry-status');
const values = (s) => s.page.$$eval('#card-entry-classes input[data-class-id]', (inputs) => inputs.map((i) => i.value));
const placings = async (s) => (await rows(s, 'placings-body')).map((r) => r.slice(0, 3).join(' ')).sort();
// The Card column of the submission grid, by contestant number.
const gridCards = (s) => s.page.$$eval('#placings-grid-table tbody tr', (trs) => {
  const card = [...document.querySelectorAll('#placings-grid-table thead th')].findIndex((th) => th.textContent === 'Card');
  return trs.map((tr) => [tr.cells[1].textContent, card < 0 ? null : tr.cells[card].textContent]);
});
// The rows of Individual Scores as contestant, class, placing and score.
async function scores(s) {
  await go(s, 'individual-scores');
  const list = (await rows(s, 'indiv-scores-body')).map((r) => [r[1], r[3], r[4], r[5]].join(' ')).sort();
  await go(s, 'placings');
  return list;
}

describe('card entry', () => {
  test('a card by keyboard alone: the number names its contestant, entries move on, Save leaves it ready', async () => {
    await withPage(async (s) => {
      await setUpContest(s);
      const { page } = s;
      // One row a class in class order, each labelled with its number and name.
      assert.deepEqual(await page.$$eval('#card-entry-classes input[data-class-id]', (inputs) =>
        inputs.map((i) => [i.dataset.classId, i.labels[0].textContent])), [['1', '1Angus'], ['2', '2Hereford']]);
      await tabTo(s, '#card-entry-contestant-inp');

      // A complete number names the contestant and moves on; a whole placing
      // moves on; Enter passes a class by; the last entry moves to Save Card.
      await page.keyboard.type('1011');
      assert.equal(await textOf(s, 'card-entry-contestant-note'), 'Ann, Blue');
      assert.equal(await focusedId(s), 'card-entry-class-1');
      await page.keyboard.type('1234');
      assert.equal(await focusedId(s), 'card-entry-class-2');
      await page.keyboard.type('0');
      assert.equal(await focusedId(s), 'save-card-entry-btn');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The card of contestant 1011, Ann, is saved.');
      assert.equal(await focusedId(s), 'card-entry-contestant-inp');
      assert.equal(await page.inputValue('#card-entry-contestant-inp'), '');
      assert.deepEqual(await values(s), ['', '']);
      assert.deepEqual(await placings(s), ['1 1011 1234', '2 1011 0']);
      // The card log has them as the organiser's: no address.
      assert.deepEqual((await rows(s, 'card-log-body')).map((r) => r.slice(1, 7)),
        [['Organiser', 'placing', '1011', '2', '0', 'stored'], ['Organiser', 'placing', '1011', '1', '1234', 'stored']]);

      // Enter and Tab move on too; a class left empty is not on the card.
      await page.keyboard.type('1012');
      await page.keyboard.press('Enter');
      assert.equal(await focusedId(s), 'card-entry-class-2');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedId(s), 'card-entry-class-1');
      await page.keyboard.press('Tab');
      await page.keyboard.type('2143');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The card of contestant 1012, Bob, is saved.');
      assert.deepEqual(await placings(s), ['1 1011 1234', '2 1011 0', '2 1012 2143']);
      assert.deepEqual(s.alerts, []);
    });
  });

  test('wrong entries are marked beside their inputs and nothing is saved while one is', async () => {
    await withPage(async (s) => {
      await setUpContest(s);
      const { page } = s;
      await tabTo(s, '#card-entry-contestant-inp');
      // An unknown number is marked and keeps the cursor.
      await page.keyboard.type('1019');
      assert.deepEqual(await cardNotes(s, 'card-entry-contestant-inp'), ['true', 'No contestant has this number.']);
      assert.equal(await focusedId(s), 'card-entry-contestant-inp');
      const noteColour = () => page.$eval('#card-entry-contestant-note', (note) => getComputedStyle(note).color);
      const wrongColour = await noteColour();
      await page.keyboard.press('Enter');
      assert.equal(await focusedId(s), 'card-entry-contestant-inp');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('3');
      assert.deepEqual(await cardNotes(s, 'card-entry-contestant-inp'), [null, 'Cy, Blue']);
      // A name found is not said in the colour of a mistake.
      assert.notEqual(await noteColour(), wrongColour);

      // A placing that cannot become one is marked as it is typed; one cut
      // short is marked when it is left.
      await page.keyboard.type('1123');
      assert.deepEqual(await cardNotes(s, 'card-entry-class-1'), ['true', 'Not a placing: the digits 1 to 4 once each, or 0.']);
      assert.equal(await focusedId(s), 'card-entry-class-1');
      await page.keyboard.press('Tab');
      await page.keyboard.type('21');
      await page.keyboard.press('Enter');
      assert.deepEqual(await cardNotes(s, 'card-entry-class-2'), ['true', 'A placing has four digits.']);
      assert.equal(await focusedId(s), 'save-card-entry-btn');
      const sent = s.mark();
      await page.keyboard.press('Enter');
      await s.settle();
      assert.deepEqual(sent(), []);
      assert.equal(await status(s), 'Correct the marked entries. Nothing was saved.');
      assert.equal(await focusedId(s), 'card-entry-class-1');
      // The marks are read with their inputs.
      assert.equal(await page.getAttribute('#card-entry-class-1', 'aria-describedby'), 'card-entry-class-1-note');

      // Corrected, the marks go and the card is saved.
      await page.keyboard.press('Control+A');
      await page.keyboard.type('1324');
      assert.deepEqual(await cardNotes(s, 'card-entry-class-1'), [null, '']);
      assert.equal(await focusedId(s), 'card-entry-class-2');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('4321');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The card of contestant 1013, Cy, is saved.');
      assert.deepEqual(await placings(s), ['1 1013 1324', '2 1013 4321']);

      // A card with nothing on it is refused before it is sent.
      await page.keyboard.type('1014');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      const empty = s.mark();
      await page.keyboard.press('Enter');
      await s.settle();
      assert.deepEqual(empty(), []);
      assert.equal(await status(s), 'Enter at least one placing. Nothing was saved.');
      assert.deepEqual(s.alerts, []);
    });
  });

  test('a stored placing is shown beside the new one and replaced only when the organiser says so', async () => {
    await withPage(async (s) => {
      await setUpContest(s);
      const { page } = s;
      await savePlacing(s, '1', '1013', '4321', '35');
      await tabTo(s, '#card-entry-contestant-inp');
      await typeCard(s, '1013', ['1234', '2134']);
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'Contestant 1013 already has another placing in class 1. Compare it with the card, ' +
        'then replace it or correct the card.');
      assert.deepEqual(await cardNotes(s, 'card-entry-class-1'), [null, 'Stored: 4321']);
      assert.deepEqual(await cardNotes(s, 'card-entry-class-2'), [null, '']);
      assert.deepEqual(await values(s), ['1234', '2134']);
      assert.deepEqual(await placings(s), ['1 1013 4321']);
      assert.equal(await focusedId(s), 'replace-card-entry-btn');

      // Escape goes back to the class to correct; the question goes too.
      await page.keyboard.press('Escape');
      assert.equal(await focusedId(s), 'card-entry-class-1');
      assert.equal(await page.isVisible('#replace-card-entry-btn'), false);
      await tabTo(s, '#save-card-entry-btn');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await focusedId(s), 'replace-card-entry-btn');
      // Yes: the whole card is saved, the reasons score kept.
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The card of contestant 1013, Cy, is saved.');
      assert.deepEqual(await placings(s), ['1 1013 1234', '2 1013 2134']);
      assert.deepEqual((await rows(s, 'placings-body')).find((r) => r[0] === '1'), ['1', '1013', '1234', '35']);
      assert.equal(await focusedId(s), 'card-entry-contestant-inp');
      assert.deepEqual(s.alerts, []);
    });
  });
});

describe('double keying', () => {
  test('three cards keyed twice, one digit differs: scores count verified cards, before and after the dispute', async () => {
    await withPage(async (s) => {
      await setUpContest(s);
      const { page } = s;
      // The setting lives in the contest file: off at first, on after a reload.
      await go(s, 'contest');
      assert.equal(await page.isChecked('#double-entry-inp'), false);
      await tabTo(s, '#double-entry-inp');
      await page.keyboard.press('Space');
      await s.settle();
      await page.reload();
      await s.settle();
      assert.equal(await page.isChecked('#double-entry-inp'), true);
      await go(s, 'placings');
      assert.match(await textOf(s, 'card-entry-mode'), /^Double keying is on/);

      const cards = { 1011: ['1234', '2134'], 1012: ['1243', '2143'], 1013: ['1324', '4321'] };
      await tabTo(s, '#card-entry-contestant-inp');
      for (const [number, placingsOfCard] of Object.entries(cards)) {
        await typeCard(s, number, placingsOfCard);
        await page.keyboard.press('Enter');
        await s.settle();
        assert.equal(await status(s), `The card of contestant ${number} is keyed once. It counts once it has been keyed a second time.`);
        assert.equal(await focusedId(s), 'card-entry-contestant-inp');
      }
      // Keyed once counts for nothing, and shows nothing of its placings.
      assert.deepEqual(await placings(s), []);
      assert.deepEqual(await gridCards(s), [['1011', 'keyed once'], ['1012', 'keyed once'], ['1013', 'keyed once'], ['1014', '']]);
      assert.deepEqual(await scores(s), []);

      // The second keying: two agree, the third card has one digit wrong.
      await tabTo(s, '#card-entry-contestant-inp');
      for (const number of ['1011', '1012']) {
        await typeCard(s, number, cards[number]);
        await page.keyboard.press('Enter');
        await s.settle();
        assert.equal(await status(s), `The card of contestant ${number} is verified: two keyings agree, and it counts.`);
      }
      await typeCard(s, '1013', ['1324', '4312']);
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The keyings of the card of contestant 1013 differ in class 2. Check the paper card and key it once more.');
      assert.deepEqual(await cardNotes(s, 'card-entry-class-2'), [null, 'The keyings differ here: check the paper card.']);
      assert.deepEqual(await cardNotes(s, 'card-entry-class-1'), [null, '']);
      // Blind again: the number stays, the entries are emptied.
      assert.equal(await page.inputValue('#card-entry-contestant-inp'), '1013');
      assert.deepEqual(await values(s), ['', '']);
      assert.equal(await focusedId(s), 'card-entry-class-1');
      assert.deepEqual(await gridCards(s), [['1011', 'verified'], ['1012', 'verified'], ['1013', 'in dispute'], ['1014', '']]);
      const before = ['1011 1 1234 50', '1011 2 2134 48', '1012 1 1243 47', '1012 2 2143 45'];
      assert.deepEqual(await scores(s), before);

      // Checked against the paper, keyed once more: it agrees with the first.
      await tabTo(s, '#card-entry-class-1');
      await page.keyboard.type('13244321');
      assert.equal(await focusedId(s), 'save-card-entry-btn');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await status(s), 'The card of contestant 1013 is verified: two keyings agree, and it counts.');
      assert.deepEqual(await gridCards(s), [['1011', 'verified'], ['1012', 'verified'], ['1013', 'verified'], ['1014', '']]);
      assert.deepEqual(await scores(s), [...before, '1013 1 1324 45', '1013 2 4321 15']);
      await go(s, 'rankings');
      const overall = await s.page.$$eval('#indiv-rankings table', (tables) => {
        const table = tables.find((t) => t.caption.textContent === 'Individual Junior Overall');
        return Array.from(table.tBodies[0].rows, (tr) => [tr.cells[2].textContent, tr.cells[1].textContent]);
      });
      assert.deepEqual(overall.filter(([name]) => name !== 'Di'), [['Ann', '98'], ['Bob', '92'], ['Cy', '60']]);

      // Off again, after a yes: the card keyed once counts as keyed.
      await go(s, 'placings');
      await tabTo(s, '#card-entry-contestant-inp');
      await typeCard(s, '1014', ['2134', '']);
      await page.keyboard.press('Enter');
      await s.settle();
      await go(s, 'contest');
      await tabTo(s, '#double-entry-inp');
      await page.keyboard.press('Space');
      await page.waitForSelector('#double-keying-dialog[open]');
      assert.equal(await textOf(s, 'double-keying-dialog-text'), 'Turn double keying off? From now on each card counts ' +
        'as soon as it is saved. 1 card keyed once will count as keyed.');
      assert.equal(await focusedId(s), 'cancel-double-keying-off-btn');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await page.isChecked('#double-entry-inp'), true);
      await page.keyboard.press('Space');
      await page.waitForSelector('#double-keying-dialog[open]');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedId(s), 'confirm-double-keying-off-btn');
      await page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await page.isChecked('#double-entry-inp'), false);
      assert.equal(await textOf(s, 'double-entry-note'), '1 card keyed once now counts.');
      await go(s, 'placings');
      assert.deepEqual(await scores(s), [...before, '1013 1 1324 45', '1013 2 4321 15', '1014 1 2134 48']);
      assert.deepEqual(s.alerts, []);
    });
  });
});
