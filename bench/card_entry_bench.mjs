// node bench/card_entry_bench.mjs [chromium|window|both] [runs]: keying 12
// judging cards of 6 classes through Card Entry with the keyboard alone, in
// Debian's Chromium (keys through Playwright) and in the real window
// (WebKitGTK under Xvfb, keys from xdotool on the X display), each run on a
// fresh contest: once with single keying (12 saves), once with double
// keying (24 keyings, every card typed twice alike).
//
// Every card is 29 keys: four of the number, four a placing, then Enter on
// Save Card; no Tab and no mouse. Playwright types as fast as the page takes
// keys; xdotool is asked for 12 ms between keys, so the window's whole time
// is mostly its typing.
//
// For each card the keys are sent as one string (contestant number, then
// six placings: each complete entry moves on by itself, the last to Save
// Card), then Enter; the next card starts once the form is ready again
// (focus back on the number). Figures: the whole time from the first key of
// the first card to the form ready after the last, and, measured in the
// page, the median time from Enter on Save Card to the form ready (the
// save, the refreshed tables, grid and log).
//
// Chromium needs RINGTALLY_HOST (the ringtally-host binary) and loads
// $RINGTALLY_UI_DIR/main.html (default build/ui). The window runs
// $RINGTALLY_APP (default build/ringtally), serving its cards on port 57472
// (never the application's own).
import { launchBrowser, openPage } from '../tests/browser/host_bridge.mjs';
import { Desk, until } from '../tests/contest_day/window_session.mjs';
import { SEND_ALL } from './page_messages.mjs';

const which = process.argv[2] ?? 'both';
const runs = Number(process.argv[3] ?? 3);
const CARDS = 12, CLASSES = 6;
const SEP = '\u001f';
const CARD_PORT = 57472;
const XDOTOOL_DELAY_MS = 12;
const ORDERS = ['1234', '2143', '3412', '4321', '1324', '4123', '2341', '3142'];

// The contest: two teams (nine contestants at most a team) and six classes.
function contestCommands() {
  const list = [];
  const add = (command, ...fields) => list.push(command + ':' + fields.join(SEP));
  add('save_division', 'none', 'Junior', '3');
  add('save_team', 'none', '1000', 'Blue', 'Team', '');
  add('save_team', 'none', '1000', 'Gold', 'Team', '');
  for (let c = 0; c < CARDS; ++c) add('call_save_contestant', 'none', c < 6 ? '1010' : '1020', `Contestant ${c + 1}`);
  add('save_class_type', 'none', 'Cattle');
  for (let k = 0; k < CLASSES; ++k) add('save_class', 'none', '1', `Class ${k + 1}`, ORDERS[k], '253');
  return list;
}

// Each card's keys: its number, then a placing a class.
function cards() {
  return Array.from({ length: CARDS }, (_, c) => {
    const number = String(c < 6 ? 1011 + c : 1021 + c - 6);
    return { number, keys: number + Array.from({ length: CLASSES }, (_, k) => ORDERS[(c + k) % 8]).join('') };
  });
}

// Page-side: notes when Enter goes down on Save Card and when the form is
// ready again after it (the number focused and empty).
const WATCH = `(done) => {
  window.__saves = [];
  let pressed = null;
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && document.activeElement.id === 'save-card-entry-btn') pressed = performance.now();
  }, true);
  document.addEventListener('focusin', () => {
    const number = document.getElementById('card-entry-contestant-inp');
    if (pressed !== null && document.activeElement === number && number.value === '') {
      window.__saves.push(performance.now() - pressed);
      pressed = null;
    }
  });
  done(true);
}`;

const READY = `document.activeElement && document.activeElement.id === 'card-entry-contestant-inp' &&
  document.getElementById('card-entry-contestant-inp').value === ''`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One run on a page whose contest is set up and whose form has the focus:
// every card `times` times over. Answers the whole time and the page's
// save times.
async function keyCards(driver, times) {
  const started = performance.now();
  for (let round = 0; round < times; ++round) {
    for (const card of cards()) {
      await driver.type(card.keys);
      await driver.waitFor(`document.activeElement && document.activeElement.id === 'save-card-entry-btn'`);
      await driver.press('Enter');
      await driver.waitFor(READY);
    }
  }
  const whole = performance.now() - started;
  return { whole, saves: await driver.js('return window.__saves') };
}

// Checks that the host holds every card as typed and, double keyed, that
// every card is verified.
async function check(driver, label, mode) {
  const stored = await driver.js(`return Array.from(document.querySelectorAll('#placings-body tr'),
    (tr) => tr.cells[0].textContent + ' ' + tr.cells[1].textContent + ' ' + tr.cells[2].textContent)`);
  const expected = cards().flatMap(({ number, keys }) => Array.from({ length: CLASSES },
    (_, k) => `${k + 1} ${number} ${keys.slice(4 + 4 * k, 8 + 4 * k)}`));
  if (stored.sort().join('|') !== expected.sort().join('|')) {
    throw new Error(`${label}: ${stored.length} placings stored, not the ${expected.length} typed`);
  }
  if (mode === 'double') {
    const states = await driver.js(`return Array.from(document.querySelectorAll('#placings-grid-table tbody tr'),
      (tr) => tr.cells[2].textContent)`);
    if (states.length !== CARDS || states.some((state) => state !== 'verified')) {
      throw new Error(`${label}: the cards are ${states.join(', ')}, not all verified`);
    }
  }
}

async function measure(label, open) {
  const figures = { single: [], double: [] };
  const saveTimes = { single: [], double: [] };
  for (let run = 1; run <= runs; ++run) {
    for (const mode of ['single', 'double']) {
      const driver = await open();
      try {
        if (mode === 'double') {
          await driver.js(`document.getElementById('double-entry-inp').click()`);
          await driver.waitFor(`document.getElementById('card-entry-mode').textContent.startsWith('Double')`);
        }
        await driver.call(WATCH);
        await driver.focusNumber();
        const { whole, saves } = await keyCards(driver, mode === 'double' ? 2 : 1);
        await check(driver, `${label} ${mode}`, mode);
        figures[mode].push(whole);
        saveTimes[mode].push(...saves);
        console.log(`${label} run ${run} ${mode} keying: ${(whole / 1000).toFixed(2)} s for ${CARDS} cards ` +
          `(${saves.length} saves, median ${median(saves).toFixed(0)} ms from Enter to the form ready)`);
      } finally {
        await driver.close();
      }
    }
  }
  for (const mode of ['single', 'double']) {
    console.log(`${label} median of ${runs}, ${mode} keying: ${(median(figures[mode]) / 1000).toFixed(2)} s for ` +
      `${CARDS} cards of ${CLASSES} classes; Enter to ready ${median(saveTimes[mode]).toFixed(0)} ms`);
  }
}

// A page set up for keying: the contest made through the page, its setup
// sent through the host channel, and the Contestants and Classes tables
// filled again by their sections' Clear buttons.
let contests = 0;
async function prepare(driver) {
  contests += 1;
  await driver.create(`Card Entry Bench ${contests}`);
  const errors = await driver.call(SEND_ALL, contestCommands());
  if (errors.length) throw new Error(`setting up failed: ${errors.slice(0, 3).join(' | ')}`);
  await driver.js(`document.getElementById('clear-contestant-btn').click();
    document.getElementById('clear-class-btn').click();`);
  await driver.waitFor(`document.querySelectorAll('#card-entry-classes input[data-class-id]').length === ${CLASSES} &&
    document.getElementById('contestants-body').rows.length === ${CARDS}`);
  return driver;
}

async function inChromium() {
  const browser = await launchBrowser();
  try {
    await measure('chromium', async () => {
      const session = await openPage(browser);
      const { page } = session;
      page.setDefaultTimeout(60000);
      const driver = {
        call: (source, ...args) => page.evaluate(([text, values]) =>
          new Promise((resolve) => (0, eval)(text)(...values, resolve)), [source, args]),
        js: (script) => page.evaluate(new Function(script)),
        waitFor: (condition) => page.waitForFunction(condition, null, { polling: 'raf' }),
        type: (keys) => page.keyboard.type(keys),
        press: (key) => page.keyboard.press(key),
        create: async (name) => {
          await page.fill('#contest-name-inp', name);
          await page.click('#create-contest-btn');
          await page.waitForFunction((n) => document.getElementById('contest-name').textContent === n, name);
        },
        focusNumber: async () => {
          await page.click('nav a[data-page="placings"]');
          await page.focus('#card-entry-contestant-inp');
        },
        close: () => session.close(),
      };
      return prepare(driver);
    });
  } finally {
    await browser.close();
  }
}

async function inWindow() {
  const desk = await Desk.start('ringtally-card-entry-bench-');
  try {
    await measure('window', async () => {
      const session = await desk.open(['--card-port', String(CARD_PORT)]);
      await session.command('POST', '/timeouts', { script: 120000 });
      await session.waitFor('the main page', "document.querySelector('section#contest.active') !== null", 20000);
      await until('the window', () => session.mainWindow(), 10000);
      const driver = {
        call: (source, ...args) => session.jsAsync(
          `const done = arguments[arguments.length - 1]; (${source})(...Array.from(arguments).slice(0, -1), done);`, ...args),
        js: (script) => session.js(script),
        waitFor: (condition) => session.waitFor(condition, condition, 20000),
        type: async (keys) => desk.x11('xdotool', 'type', '--delay', String(XDOTOOL_DELAY_MS), keys),
        press: async (key) => desk.x11('xdotool', 'key', key === 'Enter' ? 'Return' : key),
        create: async (name) => {
          await session.type('#contest-name-inp', name);
          await session.click('#create-contest-btn');
          await session.waitFor('the contest', `document.getElementById('contest-name').textContent === ${JSON.stringify(name)}`);
        },
        focusNumber: async () => {
          await session.click('nav a[data-page="placings"]');
          await session.js(`document.getElementById('card-entry-contestant-inp').focus()`);
          desk.x11('xdotool', 'windowfocus', '--sync', session.mainWindow());
        },
        close: async () => {
          process.kill(session.pid, 'SIGTERM');
          await session.exitCode();
          await session.end();
        },
      };
      return prepare(driver);
    });
  } finally {
    await desk.stop();
  }
}

if (which === 'chromium' || which === 'both') await inChromium();
if (which === 'window' || which === 'both') await inWindow();
