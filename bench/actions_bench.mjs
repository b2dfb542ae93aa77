// node bench/actions_bench.mjs [chromium|window|both] [runs]: every organiser
// action on the largest contest (12 contestants, 200 classes, 2,400
// placings), each watched by the frame probe (bench/frame_probe.mjs): the
// longest gap between animation frames while it ran, the longest long task
// (Chromium), and the time from its last host reply to the frame that shows
// it finished.
//
// The contest is built once through the page's own messages; then each run
// opens it afresh (the open dialog answered by ringtally-host's --open-file
// in Chromium, by typing its path into the window's file dialog) and goes
// through: open; show each section; Individual Scores; sort each of its
// columns, and the last one again; Rankings; Reports; Export CSV; a save
// on each setup section and on Placings (an entry loaded from its second
// row and saved unchanged).
//
// Chromium: RINGTALLY_HOST (default build/ringtally-host) and the page in
// $RINGTALLY_UI_DIR (default build/ui). Window: $RINGTALLY_APP (default
// build/ringtally), under Xvfb through WebKitWebDriver, serving its cards
// on a free port of its own. Prints one line per action
// and run, then the medians as a table.
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, openPage } from '../tests/browser/host_bridge.mjs';
import { largestContestPayloads, postAllSource, refusals } from '../tests/browser/largest_contest.mjs';
import { Desk, sourceDir, until } from '../tests/contest_day/window_session.mjs';
import { freePort } from '../tests/window/display.mjs';
import { actions, CONTEST, OPEN } from './actions_list.mjs';
import { probeSource } from './frame_probe.mjs';

const which = process.argv[2] ?? 'both';
const runs = Number(process.argv[3] ?? 3);
if (!process.env.RINGTALLY_HOST) process.env.RINGTALLY_HOST = path.join(sourceDir, 'build/ringtally-host');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => (value === null || value === undefined ? '-' : value.toFixed(0));

class Figures {
  constructor(label) {
    this.label = label;
    this.byAction = new Map();
  }

  note(run, name, figures) {
    if (!this.byAction.has(name)) this.byAction.set(name, []);
    this.byAction.get(name).push(figures);
    console.log(`${this.label} run ${run}: ${name}: longest frame ${ms(figures.longestFrame)} ms, ` +
      `long task ${ms(figures.longTask)} ms, complete ${ms(figures.complete)} ms, ` +
      `after the last reply ${ms(figures.afterReply)} ms (${figures.replies} replies)`);
  }

  table() {
    console.log(`\n${this.label}, medians of ${runs} runs (ms)\n`);
    console.log('| Action | longest frame | long task | complete | after the last reply |');
    console.log('|---|---|---|---|---|');
    for (const [name, list] of this.byAction) {
      const of = (key) => {
        const values = list.map((f) => f[key]).filter((v) => v !== null && v !== undefined);
        return values.length ? median(values) : null;
      };
      console.log(`| ${name} | ${ms(of('longestFrame'))} | ${ms(of('longTask'))} | ${ms(of('complete'))} | ${ms(of('afterReply'))} |`);
    }
  }
}

// Runs every action of one run through `probe(action)`.
async function runActions(run, figures, probe) {
  for (const step of actions()) {
    const result = await probe(step);
    if (!step.unreported) figures.note(run, step.name, result);
  }
}

async function inChromium() {
  const browser = await launchBrowser();
  const viewport = { width: 1040, height: 700 };
  const figures = new Figures('chromium');
  let desktop;
  try {
    const builder = await openPage(browser, { viewport });
    desktop = builder.desktop;
    try {
      await builder.page.fill('#contest-name-inp', CONTEST);
      await builder.page.click('#create-contest-btn');
      await builder.settle();
      const replies = await builder.page.evaluate(`(${postAllSource})(${JSON.stringify(largestContestPayloads())})`);
      if (refusals(replies).length) throw new Error(`the contest was refused: ${refusals(replies).slice(0, 3)}`);
    } finally {
      await builder.close().catch((error) => console.log(`closing the page: ${error.message}`));
    }
    console.log(`chromium: the contest is built (${new Date().toISOString()})`);
    const file = path.join(desktop, CONTEST, 'contest.db');
    for (let run = 1; run <= runs; run += 1) {
      const s = await openPage(browser, { viewport, hostArgs: ['--desktop', desktop, '--open-file', file] });
      try {
        s.page.setDefaultTimeout(120000);
        await s.settle();
        const probe = (step) => s.page.evaluate(([source, action, finished]) =>
          new Promise((resolve) => (0, eval)(source)(action, finished, resolve)), [probeSource, step.action, step.finished]);
        figures.note(run, OPEN.name, await probe(OPEN));
        await runActions(run, figures, probe);
        if (s.alerts.length) throw new Error(`the page alerted: ${s.alerts.join(' | ')}`);
      } finally {
        await s.close().catch((error) => console.log(`closing the page: ${error.message}`));
      }
    }
  } finally {
    await browser.close();
    if (desktop) fs.rmSync(desktop, { recursive: true, force: true });
  }
  return figures;
}

async function inWindow() {
  const desk = await Desk.start('ringtally-actions-bench-');
  const cardArgs = ['--card-port', String(await freePort())];
  const figures = new Figures('window');
  try {
    let session = await desk.open(cardArgs);
    await session.command('POST', '/timeouts', { script: 300000 });
    await session.waitFor('the main page', "document.readyState === 'complete'", 20000);
    await session.type('#contest-name-inp', CONTEST);
    await session.click('#create-contest-btn');
    await session.waitFor('the contest', `document.getElementById('contest-name').textContent === '${CONTEST}'`);
    const replies = await session.jsAsync(`const [payloads, done] = arguments; (${postAllSource})(payloads).then(done);`,
      largestContestPayloads());
    if (refusals(replies).length) throw new Error(`the contest was refused: ${refusals(replies).slice(0, 3)}`);
    const stop = async () => {
      process.kill(session.pid, 'SIGTERM');
      if (await session.exitCode() !== 0) throw new Error('the window did not end with 0');
      await session.end();
    };
    await stop();
    const file = path.join(desk.desktop, CONTEST, 'contest.db');
    for (let run = 1; run <= runs; run += 1) {
      session = await desk.open(cardArgs);
      await session.command('POST', '/timeouts', { script: 300000 });
      await session.waitFor('the main page', "document.readyState === 'complete'", 20000);
      // Wait for the page's own start-up question to be answered.
      await session.jsAsync('const done = arguments[0]; setTimeout(() => done(true), 500);');
      const probe = (step) => session.jsAsync(`const [source, action, finished, done] = arguments;
        (0, eval)(source)(action, finished, done);`, probeSource, step.action, step.finished);
      // The open dialog: the probe runs while the path is typed into it.
      const opened = probe(OPEN);
      const main = await until('the main window', () => session.mainWindow(), 10000);
      const dialog = await until('the file dialog', () => {
        const windows = desk.x11('xdotool', 'search', '--onlyvisible', '--pid', String(session.pid)).split('\n');
        return windows.find((id) => id && id !== main);
      }, 10000);
      desk.x11('xdotool', 'windowfocus', '--sync', dialog);
      desk.x11('xdotool', 'sleep', '0.3', 'key', 'ctrl+a');
      desk.x11('xdotool', 'type', '--delay', '10', file);
      desk.x11('xdotool', 'sleep', '0.3', 'key', 'Return');
      figures.note(run, OPEN.name, await opened);
      await runActions(run, figures, probe);
      if (await session.alertText() !== null) throw new Error(`the page alerted: ${await session.alertText()}`);
      await stop();
    }
  } finally {
    await desk.stop();
  }
  return figures;
}

const tables = [];
if (which === 'chromium' || which === 'both') tables.push(await inChromium());
if (which === 'window' || which === 'both') tables.push(await inWindow());
for (const figures of tables) figures.table();
