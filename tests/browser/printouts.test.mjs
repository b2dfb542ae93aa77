// The printouts of a contest run on paper (judging cards, reasons sheets,
// the awards) and Sheet Entry on the Placings section, in headless Chromium
// against the real host; printed to PDF in A4 and Letter and read back with
// poppler (pdfinfo, pdftotext).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './host_bridge.mjs';
import { inkOnMiddles, pdfPages } from './printed_pages.mjs';
import {
  withOpenPage, press, go, rows, clickRow, createContest, saveDivision, saveTeam, saveContestants,
  saveClassType, saveClass, savePlacing, pressDelete, focusedId, SEP,
} from './main_helpers.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const withPage = (options, body) => withOpenPage(browser, options, body);
const FORMATS = ['A4', 'Letter'];
// Each printout is kept there as chromium-<name>-<format>.pdf, with its
// first page as a PNG, to be looked at.
const outputDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'output');

// Senior North: Ann 1011, Bo 1012; Senior South: Cy 1021, Di 1022; Junior
// Kids: Eve 2011, Fay 2012. Class 1 placed by all but Fay, Ann, Bo, Di and
// Eve with reasons; class 2 by Ann and Fay.
async function buildContest(s, name = 'Paper Day') {
  await createContest(s, name);
  await go(s, 'divisions');
  await saveDivision(s, 'Senior', '3');
  await saveDivision(s, 'Junior', '3');
  await go(s, 'teams');
  await saveTeam(s, 'Senior', 'North', 'Team', 'Kim');
  await saveTeam(s, 'Senior', 'South', 'Team', 'Lou');
  await saveTeam(s, 'Junior', 'Kids', 'Indiv');
  await go(s, 'contestants');
  await saveContestants(s, 'Senior North', 'Ann, Bo');
  await saveContestants(s, 'Senior South', 'Cy, Di');
  await saveContestants(s, 'Junior Kids', 'Eve, Fay');
  await go(s, 'class-types');
  await saveClassType(s, 'Beef');
  await go(s, 'classes');
  await saveClass(s, 'Beef', 'Heifers', '1234', '253');
  await saveClass(s, 'Beef', 'Steers', '3142', '412');
  await go(s, 'placings');
  for (const [cls, contestant, placing, reasons] of [
    ['1', '1011', '1234', '45'], ['1', '1012', '2134', '40'], ['1', '1021', '2134', ''],
    ['1', '1022', '4321', '38'], ['1', '2011', '1243', '30'], ['2', '1011', '3142', ''], ['2', '2012', '1342', '']]) {
    await savePlacing(s, cls, contestant, placing, reasons);
  }
  assert.deepEqual(s.alerts, []);
}

// Presses `button` and prints what the page then shows for print, once for
// each paper size (printing ends the button's choice, as a print from the
// dialog does); the pages of each.
async function printed(s, name, button) {
  const pages = {};
  for (const format of FORMATS) {
    await press(s, button);
    const file = path.join(s.desktop, `${name}-${format}.pdf`);
    await s.page.pdf({ path: file, format });
    mkdirSync(outputDir, { recursive: true });
    const kept = path.join(outputDir, `chromium-${name}-${format}`);
    copyFileSync(file, kept + '.pdf');
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', '-singlefile', file, kept]);
    const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
    const boxes = pdfPages(file);
    pages[format] = {
      file,
      count: Number(/Pages:\s+(\d+)/.exec(info)[1]),
      text: boxes.map((page) => page.text).filter((page) => page.trim() !== ''),
      boxes,
    };
  }
  return pages;
}

// Stops the page's own print dialog; the test prints with page.pdf instead.
const noDialog = (s) => s.page.evaluate(() => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; });

describe('judging cards', () => {
  test('a card per contestant, four to a page, each within its quarter of A4 and Letter', async () => {
    await withPage({}, async (s) => {
      await buildContest(s);
      await go(s, 'reports');
      await noDialog(s);
      // The select lists every contestant, with a placing or not.
      assert.deepEqual(await s.page.$$eval('#score-sheet-contestant-inp option', (os) => os.map((o) => o.value)),
        ['', '1011', '1012', '1021', '1022', '2011', '2012']);
      await press(s, '#print-judging-cards-btn');
      const cards = await s.page.$$eval('.card-page', (pages) => pages.map((page) =>
        Array.from(page.querySelectorAll('.judging-card'), (card) => ({
          contest: card.querySelector('.card-contest').textContent,
          name: card.querySelector('.card-name').textContent,
          number: card.querySelector('.card-number').textContent,
          team: card.querySelector('.card-team').textContent,
          classes: Array.from(card.querySelectorAll('.card-row:not(.card-row-head)'), (row) => [
            row.querySelector('.card-class-number').textContent, row.querySelector('.card-class-name').textContent,
            row.querySelectorAll('.card-placing .card-box').length, row.querySelectorAll('.card-reasons .card-box').length]),
          signature: card.querySelector('.card-signature').textContent,
        }))));
      assert.deepEqual(cards.map((page) => page.map((card) => card.number)),
        [['1011', '1012', '1021', '1022'], ['2011', '2012']]);
      assert.deepEqual(cards[0][0], {
        contest: 'Paper Day', name: 'Ann', number: '1011', team: 'Team: North\u2003Division: Senior',
        classes: [['1', 'Heifers', 4, 1], ['2', 'Steers', 4, 1]], signature: 'Signature',
      });
      assert.equal(cards[1][1].team, 'Team: Kids\u2003Division: Junior');
      assert.equal(await s.page.isVisible('#judging-cards'), false, 'the cards show on paper only');

      const pages = await printed(s, 'cards', '#print-judging-cards-btn');
      for (const format of FORMATS) {
        const { count, boxes } = pages[format];
        assert.equal(count, 2, `${format}: six cards on two pages`);
        for (const [index, page] of boxes.entries()) {
          // Each card's number (at its top) and signature (at its bottom)
          // lie in the same quarter of the sheet, one card a quarter.
          const byPlace = (a, b) => Math.round(a.y0 / 100) - Math.round(b.y0 / 100) || a.x0 - b.x0;
          const numbers = page.words.filter((w) => /^\d{4}$/.test(w.text)).sort(byPlace);
          const signatures = page.words.filter((w) => w.text === 'Signature').sort(byPlace);
          assert.equal(numbers.length, index === 0 ? 4 : 2, `${format} page ${index + 1}`);
          assert.equal(signatures.length, numbers.length);
          const quarter = (w) => (w.x0 < page.width / 2 ? 'left' : 'right') + (w.y0 < page.height / 2 ? ' top' : ' bottom');
          const halfOf = (w) => w.x1 <= page.width / 2 || w.x0 >= page.width / 2;
          const expected = ['left top', 'right top', 'left bottom', 'right bottom'].slice(0, numbers.length);
          assert.deepEqual(numbers.map(quarter), expected, `${format} page ${index + 1}: numbers`);
          assert.deepEqual(signatures.map(quarter), expected, `${format} page ${index + 1}: signatures`);
          for (const w of [...numbers, ...signatures]) {
            assert.ok(halfOf(w) && (w.y1 <= page.height / 2 || w.y0 >= page.height / 2), `${format}: ${w.text} crosses a middle`);
          }
        }
        assert.match(pages[format].text[0], /Ann[\s\S]*1011/);
        // Nothing is drawn where the page is cut into quarters.
        for (let page = 1; page <= count; page += 1) {
          assert.deepEqual(inkOnMiddles(pages[format].file, page), { column: 0, row: 0 }, `${format} page ${page}`);
        }
      }

      // One contestant chosen: that card alone.
      await s.page.selectOption('#score-sheet-contestant-inp', '2012');
      await press(s, '#print-judging-cards-btn');
      assert.deepEqual(await s.page.$$eval('.judging-card', (cs) => cs.map((c) => c.dataset.contestant)), ['2012']);
      const one = await printed(s, 'card', '#print-judging-cards-btn');
      assert.deepEqual(FORMATS.map((f) => one[f].count), [1, 1]);
      assert.match(one.A4.text[0], /Fay/);
      assert.doesNotMatch(one.A4.text[0], /Heifers[\s\S]*Heifers/, 'one card only');
      assert.equal(await s.page.evaluate(() => window.__printed), 6);
      assert.deepEqual(s.alerts, []);
    });
  });

  test('twelve classes still fit a quarter; a card of more takes half a page; both print whole', async () => {
    await withPage({}, async (s) => {
      await createContest(s, 'Big Day');
      await go(s, 'divisions');
      await saveDivision(s, 'Open', '3');
      await go(s, 'teams');
      await saveTeam(s, 'Open', 'Reds', 'Indiv');
      await go(s, 'contestants');
      await saveContestants(s, 'Open Reds', 'Ann, Bo, Cy');
      await go(s, 'class-types');
      await saveClassType(s, 'Beef');
      await go(s, 'classes');
      for (let i = 1; i <= 12; i += 1) await saveClass(s, 'Beef', `Class Named ${i}`);
      await go(s, 'reports');
      await noDialog(s);
      const twelve = await printed(s, 'twelve', '#print-judging-cards-btn');
      for (const format of FORMATS) {
        assert.equal(twelve[format].count, 1, format);
        const [page] = twelve[format].boxes;
        // The last class of each card and its signature, in its quarter.
        const lastRows = page.words.filter((w) => w.text === '12').length;
        assert.equal(lastRows, 6, `${format}: class 12's number and name on three cards`);
        assert.equal(page.words.filter((w) => w.text === 'Signature' && w.y1 <= page.height / 2).length, 2, format);
        assert.equal(page.words.filter((w) => w.text === 'Signature' && w.y0 >= page.height / 2).length, 1, format);
        assert.deepEqual(inkOnMiddles(twelve[format].file, 1), { column: 0, row: 0 }, format);
      }
      await go(s, 'classes');
      for (let i = 13; i <= 18; i += 1) await saveClass(s, 'Beef', `Class Named ${i}`);
      await go(s, 'reports');
      await noDialog(s);
      await press(s, '#print-judging-cards-btn');
      assert.deepEqual(await s.page.$$eval('.card-page', (ps) => ps.map((p) => p.children.length)), [2, 1]);
      const pages = await printed(s, 'tall', '#print-judging-cards-btn');
      for (const format of FORMATS) {
        assert.equal(pages[format].count, 2, format);
        const [first] = pages[format].boxes;
        // Every class of both cards is on the page, the last one too (its
        // number and its name's).
        assert.equal(first.words.filter((w) => w.text === '18').length, 4, format);
        assert.equal(first.words.filter((w) => w.text === 'Signature').length, 2, format);
        // Cut in two down the middle, each card whole.
        assert.equal(inkOnMiddles(pages[format].file, 1).column, 0, format);
      }
    });
  });

  test('without contestants there is nothing to print', async () => {
    await withPage({}, async (s) => {
      await createContest(s, 'Empty Day');
      await go(s, 'reports');
      await noDialog(s);
      await press(s, '#print-judging-cards-btn');
      assert.deepEqual(s.alerts, ['There are no contestants to print judging cards for.']);
      assert.equal(await s.page.evaluate(() => window.__printed), undefined);
    });
  });
});

// The shuffle the host deals with (store/reasons_rooms.cpp), written again
// here: splitmix64 from the seed, Fisher-Yates, each draw unbiased.
function shuffleBySeed(numbers, seed) {
  const M = (1n << 64n) - 1n;
  let state = BigInt(seed);
  const next = () => {
    state = (state + 0x9E3779B97F4A7C15n) & M;
    let z = state;
    z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & M;
    z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & M;
    return z ^ (z >> 31n);
  };
  const out = [...numbers];
  for (let i = out.length; i > 1; i -= 1) {
    const bound = BigInt(i);
    const favoured = (1n << 64n) % bound;
    let x = next();
    while (x < favoured) x = next();
    const j = Number(x % bound);
    [out[i - 1], out[j]] = [out[j], out[i - 1]];
  }
  return out;
}

const sheetsShown = (s) => s.page.$$eval('#reasons-sheets .reasons-sheet', (sheets) => sheets.map((sheet) => ({
  title: sheet.querySelector('h2').textContent,
  heading: Array.from(sheet.querySelectorAll('.reasons-sheet-heading span'), (span) => span.textContent),
  rows: Array.from(sheet.querySelectorAll('tbody tr'), (tr) => Array.from(tr.cells, (c) => c.textContent)),
  boxes: sheet.querySelectorAll('tbody .score-box').length,
})));

// Sets the stored draw of a class as another copy of the program would have
// left it, in the contest file itself.
function storeDraw(s, contest, classId, rooms, seed) {
  execFileSync('sqlite3', [path.join(s.desktop, contest, 'contest.db'),
    `INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (${classId}, ${rooms}, ${seed}) ` +
    `ON CONFLICT (class_id) DO UPDATE SET rooms = ${rooms}, seed = ${seed};`]);
}

describe('reasons sheets', () => {
  test('a fixed seed deals the known order; printing again prints the same; Shuffle Again deals anew', async () => {
    await withPage({}, async (s) => {
      await buildContest(s);
      storeDraw(s, 'Paper Day', 1, 2, 4242);
      await go(s, 'reports');
      await noDialog(s);
      await s.page.selectOption('#reasons-class-inp', '1');
      await s.settle();
      // Seed 4242 shuffles 1011..2012 to 1021 1011 2011 2012 1022 1012.
      const fixed = [
        { title: 'Reasons Sheet: Class 1, Heifers', heading: ['Room 1 of 2', 'Seed 4242', 'Judge:'],
          rows: [['1', '1021', 'Cy', ''], ['2', '2011', 'Eve', ''], ['3', '1022', 'Di', '']], boxes: 3 },
        { title: 'Reasons Sheet: Class 1, Heifers', heading: ['Room 2 of 2', 'Seed 4242', 'Judge:'],
          rows: [['1', '1011', 'Ann', ''], ['2', '2012', 'Fay', ''], ['3', '1012', 'Bo', '']], boxes: 3 },
      ];
      assert.deepEqual(await sheetsShown(s), fixed);
      assert.equal(await s.page.inputValue('#reasons-rooms-inp'), '2');
      assert.equal(await s.page.textContent('#reasons-sheets-note'), 'Class 1 is dealt into 2 rooms with seed 4242.');

      // Printing keeps the seed and prints a page a room.
      const mark = s.mark();
      await press(s, '#print-reasons-sheets-btn');
      assert.deepEqual(mark()[0], `save_reasons_rooms:1${SEP}2`);
      assert.deepEqual(await sheetsShown(s), fixed);
      const pages = await printed(s, 'sheets', '#print-reasons-sheets-btn');
      for (const format of FORMATS) {
        assert.equal(pages[format].count, 2, format);
        assert.match(pages[format].text[0], /Room 1 of 2\s+Seed 4242[\s\S]*Cy[\s\S]*Eve[\s\S]*Di/);
        assert.match(pages[format].text[1], /Room 2 of 2\s+Seed 4242[\s\S]*Ann[\s\S]*Fay[\s\S]*Bo/);
        assert.doesNotMatch(pages[format].text.join(''), /Heifers\s+Beef/, 'no score sheet or key');
      }

      // Three rooms of the same seed: the same order, dealt in turn.
      await s.page.selectOption('#reasons-rooms-inp', '3');
      await press(s, '#print-reasons-sheets-btn');
      assert.deepEqual((await sheetsShown(s)).map((sheet) => sheet.rows.map((r) => r[1])),
        [['1021', '2012'], ['1011', '1022'], ['2011', '1012']]);
      const three = await printed(s, 'three', '#print-reasons-sheets-btn');
      assert.deepEqual(FORMATS.map((f) => three[f].count), [3, 3]);

      // Shuffle Again: a new seed, printed on the sheets, and the order it
      // gives as the host's shuffle written again here would deal it.
      await press(s, '#shuffle-reasons-btn');
      const shuffled = await sheetsShown(s);
      const seed = /^Seed (\d+)$/.exec(shuffled[0].heading[1])[1];
      assert.notEqual(seed, '4242');
      const order = shuffleBySeed([1011, 1012, 1021, 1022, 2011, 2012], Number(seed)).map(String);
      assert.deepEqual(shuffled.map((sheet) => sheet.rows.map((r) => r[1])),
        [0, 1, 2].map((room) => order.filter((_, i) => i % 3 === room)));
      // Chosen again later, the class shows the same sheets.
      await s.page.selectOption('#reasons-class-inp', '2');
      await s.settle();
      assert.equal(await s.page.textContent('#reasons-sheets-note'), 'Class 2 has not been dealt into reasons rooms yet.');
      assert.deepEqual(await sheetsShown(s), []);
      await s.page.selectOption('#reasons-class-inp', '1');
      await s.settle();
      assert.deepEqual(await sheetsShown(s), shuffled);
      assert.equal(await s.page.evaluate(() => window.__printed), 6);
      assert.deepEqual(s.alerts, []);
    });
  });

  test('Print and Shuffle Again need a class', async () => {
    await withPage({}, async (s) => {
      await buildContest(s);
      await go(s, 'reports');
      await noDialog(s);
      const mark = s.mark();
      await press(s, '#print-reasons-sheets-btn');
      await press(s, '#shuffle-reasons-btn');
      assert.deepEqual(s.alerts, ['Choose a class for the reasons sheets.', 'Choose a class for the reasons sheets.']);
      assert.deepEqual(mark(), []);
    });
  });
});

// Senior, teams of three: North (Ann, Bo, Eli) and South (Cy, Di, Flo); one
// class (1234 / 253). Overall Cy 48 + 42, Ann 50 + 40 and Bo 50 + 40 are all
// 90: Cy first on reasons, Ann and Bo tied second; then Flo 47 + 10, Di
// 15 + 30 and Eli 15 + 20.
async function buildTiedContest(s) {
  await createContest(s, 'Award Day');
  await go(s, 'divisions');
  await saveDivision(s, 'Senior', '3');
  await go(s, 'teams');
  await saveTeam(s, 'Senior', 'North', 'Team', 'Kim');
  await saveTeam(s, 'Senior', 'South', 'Team', 'Lou');
  await go(s, 'contestants');
  await saveContestants(s, 'Senior North', 'Ann, Bo, Eli');
  await saveContestants(s, 'Senior South', 'Cy, Di, Flo');
  await go(s, 'class-types');
  await saveClassType(s, 'Beef');
  await go(s, 'classes');
  await saveClass(s, 'Beef', 'Heifers', '1234', '253');
  await go(s, 'placings');
  for (const [contestant, placing, reasons] of [['1011', '1234', '40'], ['1012', '1234', '40'],
    ['1013', '4321', '20'], ['1021', '2134', '42'], ['1022', '4321', '30'], ['1023', '1243', '10']]) {
    await savePlacing(s, '1', contestant, placing, reasons);
  }
}

const awardsShown = (s) => s.page.$$eval('#awards .awards-division table', (tables) => tables.map((t) => [
  t.caption.textContent, ...Array.from(t.tBodies[0].rows, (tr) => Array.from(tr.cells, (c) => c.textContent))]));

describe('awards', () => {
  test('read from the lowest place up, ties as T-2 with the tie-break named, winners first', async () => {
    await withPage({}, async (s) => {
      await buildTiedContest(s);
      await go(s, 'reports');
      await noDialog(s);
      const tie = 'tie broken on reasons';
      assert.deepEqual(await awardsShown(s), [
        ['Senior: Individual Reasons', ['6', 'Flo', 'South', '10', ''], ['5', 'Eli', 'North', '20', ''],
          ['4', 'Di', 'South', '30', ''], ['T-2', 'Ann', 'North', '40', ''], ['T-2', 'Bo', 'North', '40', ''],
          ['1', 'Cy', 'South', '42', '']],
        ['Senior: Team Overall', ['2', 'South', 'Coach: Lou', '192', ''], ['1', 'North', 'Coach: Kim', '215', '']],
        ['Senior: Individual Overall', ['6', 'Eli', 'North', '35', ''], ['5', 'Di', 'South', '45', ''],
          ['4', 'Flo', 'South', '57', ''], ['T-2', 'Ann', 'North', '90', tie], ['T-2', 'Bo', 'North', '90', tie],
          ['1', 'Cy', 'South', '90', tie]],
      ]);
      assert.deepEqual(await rows(s, '#awards .awards-summary tbody'), [
        ['Senior', 'Individual Reasons', 'Cy', 'South', '42'],
        ['Senior', 'Team Overall', 'North', 'Coach: Kim', '215'],
        ['Senior', 'Individual Overall', 'Cy', 'South', '90'],
      ]);

      await press(s, '#print-awards-btn');
      const pages = await printed(s, 'awards', '#print-awards-btn');
      for (const format of FORMATS) {
        assert.equal(pages[format].count, 2, `${format}: the winners, then the division`);
        assert.match(pages[format].text[0], /Winners/);
        assert.doesNotMatch(pages[format].text[0], /T-2/);
        // The announcer's order on paper: Eli, Di, Flo, Ann and Bo tied, Cy.
        assert.match(pages[format].text[1],
          /Individual Overall[\s\S]*6\s+Eli[\s\S]*5\s+Di[\s\S]*4\s+Flo[\s\S]*T-2\s+Ann[\s\S]*tie broken on reasons[\s\S]*T-2\s+Bo[\s\S]*1\s+Cy/);
      }

      // Fewer places: the tie on the last place is called whole.
      await s.page.fill('#awards-places-inp', '2');
      await s.page.press('#awards-places-inp', 'Tab');
      await s.settle();
      assert.deepEqual((await awardsShown(s)).map((t) => t.slice(1).map((r) => r[0] + ' ' + r[1])), [
        ['T-2 Ann', 'T-2 Bo', '1 Cy'], ['2 South', '1 North'], ['T-2 Ann', 'T-2 Bo', '1 Cy']]);
      await s.page.fill('#awards-places-inp', '1');
      await s.page.press('#awards-places-inp', 'Tab');
      await s.settle();
      assert.deepEqual((await awardsShown(s)).map((t) => t.length - 1), [1, 1, 1]);
      const mark = s.mark();
      for (const places of ['0', '100', 'ten']) {
        await s.page.fill('#awards-places-inp', places);
        await press(s, '#print-awards-btn');
      }
      assert.deepEqual(mark(), [], 'nothing asked for places the host would refuse');
      assert.deepEqual(s.alerts, Array(3).fill('Enter a number of places from 1 to 99.'));
      assert.equal(await s.page.evaluate(() => window.__printed), 3);
    });
  });
});

describe('sheet entry', () => {
  const marks = (s) => s.page.$$eval('#sheet-entry-body tr', (trs) => trs.map((tr) =>
    [tr.dataset.contestant, tr.querySelector('input').value, tr.cells[4].textContent, tr.cells[5].textContent]));
  const reasonsOf = async (s, classId) => Object.fromEntries((await rows(s, 'placings-body'))
    .filter((r) => r[0] === classId).map((r) => [r[1], r[3]]));

  test('by keyboard alone: in the sheet\'s order, checked as typed, replaced only when confirmed', async () => {
    await withPage({}, async (s) => {
      await buildContest(s);
      storeDraw(s, 'Paper Day', 1, 2, 4242);
      await go(s, 'placings');
      await s.page.focus('#sheet-entry-class-inp');
      await s.page.selectOption('#sheet-entry-class-inp', '1');
      await s.settle();
      assert.equal(await s.page.textContent('#sheet-entry-note'), 'Class 1, dealt into 2 rooms with seed 4242.');
      await s.page.keyboard.press('Enter');
      assert.equal(await focusedId(s), 'sheet-entry-room-inp');
      await s.page.keyboard.press('Enter');
      // Room 1: Cy, Eve, Di, with what is stored.
      assert.equal(await focusedId(s), 'sheet-entry-score-1021');
      assert.deepEqual(await marks(s), [['1021', '', '', ''], ['2011', '', '30', ''], ['1022', '', '38', '']]);
      // A score that cannot go on moves on by itself; one that can waits
      // for Enter or Tab.
      await s.page.keyboard.type('44');
      assert.equal(await focusedId(s), 'sheet-entry-score-2011');
      await s.page.keyboard.type('7');
      assert.equal(await focusedId(s), 'sheet-entry-score-1022');
      await s.page.keyboard.type('3');
      assert.equal(await focusedId(s), 'sheet-entry-score-1022');
      await s.page.keyboard.press('Enter');
      assert.equal(await focusedId(s), 'save-sheet-entry-btn');

      // Two stored scores would change: asked first; Cancel sends nothing.
      const mark = s.mark();
      await s.page.keyboard.press('Enter');
      await s.page.waitForSelector('#sheet-entry-dialog[open]');
      assert.equal(await s.page.textContent('#sheet-entry-dialog-text'),
        'Replace the stored reasons scores? 2011: 30 with 7; 1022: 38 with 3.');
      await s.page.keyboard.press('Enter');  // Cancel has the focus
      await s.page.waitForSelector('#sheet-entry-dialog:not([open])', { state: 'attached' });
      await s.settle();
      assert.deepEqual(mark(), []);
      await s.page.keyboard.press('Enter');
      await s.page.waitForSelector('#sheet-entry-dialog[open]');
      await s.page.click('#sheet-entry-replace-btn');
      await s.settle();
      assert.deepEqual(mark()[0], `save_reasons_sheet:1${SEP}1021=44,2011=7,1022=3`);
      assert.equal(await s.page.textContent('#sheet-entry-status'), 'Saved 3 reasons scores of room 1, class 1.');
      assert.deepEqual(await marks(s), [['1021', '', '44', ''], ['2011', '', '7', ''], ['1022', '', '3', '']]);
      assert.deepEqual(await reasonsOf(s, '1'), { 1011: '45', 1012: '40', 1021: '44', 1022: '3', 2011: '7' });
      assert.equal(await focusedId(s), 'sheet-entry-room-inp', 'ready for the next room');

      // Room 2: Ann, Fay (no placing in class 1), Bo.
      const sentLater = s.mark();
      await s.page.selectOption('#sheet-entry-room-inp', '2');
      await s.page.keyboard.press('Enter');
      assert.deepEqual(await marks(s), [['1011', '', '45', ''], ['2012', '', 'no placing', ''], ['1012', '', '40', '']]);
      await s.page.keyboard.type('51');
      assert.equal(await focusedId(s), 'sheet-entry-score-1011', 'a wrong score stays');
      assert.deepEqual((await marks(s))[0], ['1011', '51', '45', 'Not a reasons score: a whole number from 0 to 50.']);
      assert.equal(await s.page.getAttribute('#sheet-entry-score-1011', 'aria-invalid'), 'true');
      await s.page.keyboard.press('Backspace');
      assert.deepEqual((await marks(s))[0], ['1011', '5', '45', '']);
      await s.page.keyboard.press('Tab');
      await s.page.keyboard.type('20');
      assert.equal(await focusedId(s), 'sheet-entry-score-2012');
      assert.equal((await marks(s))[1][3], 'No placing in this class, and a reasons score needs one.');
      await s.page.keyboard.press('Tab');
      await s.page.keyboard.type('12');
      assert.equal(await focusedId(s), 'save-sheet-entry-btn');
      await s.page.keyboard.press('Enter');
      await s.settle();
      assert.equal(await s.page.textContent('#sheet-entry-status'),
        'Nothing was saved. Correct or clear the marked scores first.');
      assert.equal(await focusedId(s), 'sheet-entry-score-2012');
      assert.deepEqual(sentLater(), []);

      // Bo's placing goes meanwhile: the host refuses the sheet, naming him,
      // and stores none of it.
      await s.page.fill('#sheet-entry-score-2012', '');
      await clickRow(s, 'placings-body', 1, '1012');
      await pressDelete(s, '#delete-placing-btn');
      const sentLast = s.mark();
      await press(s, '#save-sheet-entry-btn');
      await s.page.waitForSelector('#sheet-entry-dialog[open]');
      await s.page.click('#sheet-entry-replace-btn');
      await s.settle();
      assert.deepEqual(sentLast(), [`save_reasons_sheet:1${SEP}1011=5,1012=12`]);
      assert.equal(await s.page.textContent('#sheet-entry-status'),
        'No reasons score was saved. Contestant 1012 has no placing in class 1, and a reasons score needs one.');
      assert.equal((await reasonsOf(s, '1'))['1011'], '45');
      assert.deepEqual(s.alerts, []);
    });
  });

  test('a class not dealt yet says so, and the list follows the classes', async () => {
    await withPage({}, async (s) => {
      await buildContest(s);
      await go(s, 'placings');
      assert.deepEqual(await s.page.$$eval('#sheet-entry-class-inp option', (os) => os.map((o) => [o.value, o.textContent])),
        [['', ''], ['1', '1: Heifers'], ['2', '2: Steers']]);
      await s.page.selectOption('#sheet-entry-class-inp', '2');
      await s.settle();
      assert.equal(await s.page.textContent('#sheet-entry-note'),
        'Class 2 has not been dealt into reasons rooms yet. Print its reasons sheets on the Reports page first.');
      assert.equal(await s.page.isVisible('#sheet-entry-table'), false);
      await press(s, '#save-sheet-entry-btn');
      assert.equal(await s.page.textContent('#sheet-entry-status'), 'Choose a class and a room first.');
      await go(s, 'classes');
      await saveClass(s, 'Beef', 'Bulls');
      await go(s, 'placings');
      assert.deepEqual(await s.page.$$eval('#sheet-entry-class-inp option', (os) => os.map((o) => o.value)),
        ['', '1', '2', '3']);
      assert.equal(await s.page.inputValue('#sheet-entry-class-inp'), '2', 'the chosen class stays');
    });
  });
});
