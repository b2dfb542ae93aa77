// The results on Windows, under Wine: Export CSV through ringtally-host.exe
// writes the contest folder's Results with formula cells made text, and
// refuses, with a sentence and nothing changed, what stands where Results
// or a file should be; Open Folder in ringtally.exe shows the Results
// folder in the Windows file manager.
//
// Wine makes no symbolic link or junction (mklink does nothing) and shows a
// Linux symbolic link as the folder or file it points to, so the refusal of
// a planted link is not testable here; the Linux build's export tests hold
// it, and the other refusals are tested below.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createContest, go, press } from '../browser/main_helpers.mjs';
import { until } from '../window/display.mjs';
import { openServedPage } from './served_page.mjs';
import { useWineDisplay } from './wine_display.mjs';
import { buildDir, endWineSession, fields, makeTempDir, WineHost, WineProcess } from './wine.mjs';
import { probe } from './window_probe.mjs';

const CARD_PORT = 57454;
const PAGE_LINE = /^Page: (http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/)$/;
const FILES = ['individual-rankings.csv', 'individual-scores.csv', 'score-sheets.csv', 'team-rankings.csv'];

const wine = useWineDisplay();

// A Linux path as Windows programs see it under Wine (drive Z: is /).
const windowsPath = (linux) => `Z:${linux.replaceAll('/', '\\')}`;

// RFC 4180 records after the byte order mark, CRLF between them.
function parseCsv(text) {
  assert.ok(text.startsWith('\ufeff'), 'a byte order mark');
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 1; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c !== '"') field += c;
      else if (text[i + 1] === '"') { field += '"'; i += 1; } else quoted = false;
    } else if (c === '"' && field === '') quoted = true;
    else if (c === ',') { row.push(field); field = ''; } else if (c === '\r' && text[i + 1] === '\n') {
      row.push(field); rows.push(row); row = []; field = ''; i += 1;
    } else field += c;
  }
  return rows;
}

const snapshot = (folder) => Object.fromEntries(fs.readdirSync(folder).sort().map((name) => {
  const file = path.join(folder, name);
  return [name, fs.statSync(file).isDirectory() ? '<folder>' : fs.readFileSync(file, 'utf8')];
}));

// A contest whose names a spreadsheet would take for formulas.
const FORMULA_NAMES = ['=HYPERLINK("http://example.invalid","x")', '+SUM(1,2)', '@cmd', '-2+3'];

async function contestWithFormulaNames(host, name) {
  assert.equal(await host.ask('create_contest', name), '');
  assert.equal(await host.ask('save_division', fields('none', 'Senior', '3')), '');
  assert.equal(await host.ask('save_team', fields('none', '1000', '=Team', 'Team', '')), '');
  for (const contestant of FORMULA_NAMES) assert.equal(await host.ask('call_save_contestant', fields('none', '1010', contestant)), '');
  assert.equal(await host.ask('save_class_type', fields('none', 'Cattle')), '');
  assert.equal(await host.ask('save_class', fields('none', '1', 'Heifers', '1234', '253')), '');
  for (const [i, number] of ['1011', '1012', '1013', '1014'].entries()) {
    assert.equal(await host.ask('save_placing', fields('none', '1', number, '1234', String(40 + i))), '');
  }
}

test('Export CSV writes Results in the contest folder, formula cells as text, and refuses what is not a folder or a file', async () => {
  const desktop = makeTempDir('ringtally-wine-export-');
  const host = new WineHost(['--desktop', windowsPath(desktop), '--card-port', '0']);
  try {
    await contestWithFormulaNames(host, 'Export Fair');
    const contest = path.join(desktop, 'Export Fair');
    const results = path.join(contest, 'Results');
    assert.equal(await host.ask('export_results'), `${windowsPath(contest)}\\Results`);
    assert.deepEqual(fs.readdirSync(results).sort(), FILES);

    const scores = parseCsv(fs.readFileSync(path.join(results, 'individual-scores.csv'), 'utf8'));
    assert.deepEqual(scores[0], ['Contestant', 'Cont. No.', 'Class', 'Class No.', 'Placing', 'Placing Score',
      'Reasons Score', 'Total Score']);
    assert.deepEqual(scores.slice(1).map((row) => row[0]).sort(), FORMULA_NAMES.map((n) => `'${n}`).sort());
    assert.ok(scores.slice(1).every((row) => /^\d+$/.test(row[1])), 'numbers stay numbers');
    const teams = parseCsv(fs.readFileSync(path.join(results, 'team-rankings.csv'), 'utf8'));
    assert.equal(teams[1][4], "'=Team");

    // What stands in the way, the sentence, and what must be left as it was.
    const cannotWrite = `ERROR:The results could not be written. Check that the disk has free space and that the folder ${windowsPath(contest)}\\Results can be written to.`;
    const cases = [
      {
        name: 'a file where the Results folder should be',
        plant: () => fs.writeFileSync(results, 'not a folder'),
        check: () => assert.equal(fs.readFileSync(results, 'utf8'), 'not a folder'),
      },
      {
        name: 'a folder where a CSV file should be',
        plant: () => {
          fs.mkdirSync(results);
          fs.mkdirSync(path.join(results, 'score-sheets.csv'));
          fs.writeFileSync(path.join(results, 'score-sheets.csv', 'kept'), 'kept');
          fs.writeFileSync(path.join(results, 'individual-scores.csv'), 'earlier export');
        },
        check: () => assert.deepEqual(snapshot(results), { 'individual-scores.csv': 'earlier export', 'score-sheets.csv': '<folder>' }),
      },
    ];
    for (const c of cases) {
      fs.rmSync(results, { recursive: true, force: true });
      c.plant();
      assert.equal(await host.ask('export_results'), cannotWrite, c.name);
      c.check();
    }
    assert.equal(await host.end(), 0);
  } finally {
    host.kill();
    fs.rmSync(desktop, { recursive: true, force: true });
  }
});

test('Open Folder in ringtally.exe shows the Results folder in the file manager', async () => {
  endWineSession();  // the host above ran in a session without the display
  const desktop = makeTempDir('ringtally-wine-folder-');
  const app = new WineProcess(path.join(buildDir(), 'ringtally.exe'),
    ['--no-browser', '--desktop', windowsPath(desktop), '--card-port', String(CARD_PORT)], { DISPLAY: wine.xvfb.display });
  try {
    const url = PAGE_LINE.exec(await app.nextLine(PAGE_LINE))[1];
    const page = await openServedPage(wine.browser, url);
    await createContest(page, 'Folder Fair');
    const results = `${windowsPath(path.join(desktop, 'Folder Fair'))}\\Results`;
    await go(page, 'reports');
    await press(page, '#export-results-btn');
    assert.equal(await page.page.textContent('#export-results-path'), `The results were written to ${results}`);
    const before = probe(wine.xvfb.display, ['windows']).windows;
    assert.ok(!before.some((w) => /explorer/i.test(w.program) && w.title !== ''), JSON.stringify(before));

    await press(page, '#open-results-folder-btn');
    assert.equal(await page.page.textContent('#open-results-folder-path'), `The Results folder is ${results}.`);
    assert.deepEqual(page.alerts, []);
    const shown = await until('the file manager showing Results', () => {
      const { windows } = probe(wine.xvfb.display, ['windows']);
      return windows.find((w) => /\\explorer\.exe$/i.test(w.program) && /Results/.test(w.title));
    }, 30000, 500);
    assert.match(shown.title, /Results/);
    await page.close();
  } finally {
    app.kill();
    fs.rmSync(desktop, { recursive: true, force: true });
  }
});
