// ringtally.exe under Wine on an Xvfb display: the native window appears
// with the application's icon, the page it serves runs a small contest in
// Debian's Chromium on Linux, the window's status follows it, a phone
// reaches its card server, and each way of ending it (close box, "Quit",
// the end of the Windows session) shuts down in order: exit code 0 and the
// database closed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { createContest } from '../browser/main_helpers.mjs';
import { until } from '../window/display.mjs';
import { closeWindow } from '../window/x11_close.mjs';
import { checkSecondPageSupersedes, openServedPage, runSmallContest } from './served_page.mjs';
import { useWineDisplay } from './wine_display.mjs';
import { buildDir, makeTempDir, wine64, wineEnv, WineProcess } from './wine.mjs';
import { control, probe, textsOf } from './window_probe.mjs';

const CARD_PORT = 57451;
const TAKEN_CARD_PORT = 57456;
const PAGE_LINE = /^Page: (http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/)$/;

const wine = useWineDisplay();

function x11(tool, args) {
  const run = spawnSync(tool, args, { env: { ...process.env, DISPLAY: wine.xvfb.display }, encoding: 'utf8', timeout: 10000 });
  return run.status === 0 ? run.stdout : '';
}

// The top-level X window titled exactly "Ringtally Zuzu", once mapped.
function findWindow() {
  const ids = x11('xdotool', ['search', '--onlyvisible', '--name', '^Ringtally Zuzu$']).trim().split('\n').filter(Boolean);
  return ids.length ? ids[0] : null;
}

// The icons the window gives the desktop for its title bar and taskbar
// (_NET_WM_ICON): each one's size and the mean colour of its opaque pixels.
function desktopIcons(id) {
  const text = x11('xprop', ['-id', id, '-f', '_NET_WM_ICON', '32c', ' = $0+', '_NET_WM_ICON']);
  const numbers = (text.split('=')[1] || '').split(',').map((n) => Number(n.trim())).filter((n) => !Number.isNaN(n));
  const icons = [];
  for (let i = 0; i + 2 <= numbers.length;) {
    const [width, height] = [numbers[i], numbers[i + 1]];
    const pixels = numbers.slice(i + 2, i + 2 + width * height);
    const opaque = pixels.filter((argb) => (argb >>> 24) > 128);
    const mean = (shift) => Math.round(opaque.reduce((sum, argb) => sum + ((argb >>> shift) & 255), 0) / opaque.length);
    icons.push({ width, height, rgb: [mean(16), mean(8), mean(0)] });
    i += 2 + width * height;
  }
  return icons;
}

async function startApp(desktop) {
  const app = new WineProcess(path.join(buildDir(), 'ringtally.exe'),
    ['--no-browser', '--desktop', desktop, '--card-port', String(CARD_PORT)], { DISPLAY: wine.xvfb.display });
  const url = PAGE_LINE.exec(await app.nextLine(PAGE_LINE))[1];
  const window = await until('the window "Ringtally Zuzu"', findWindow, 60000, 200);
  return { app, url, window };
}

async function exitCode(app, timeoutMs = 30000) {
  const timer = setTimeout(() => app.kill(), timeoutMs);
  const code = await app.exited;
  clearTimeout(timer);
  return code;
}

function placingsIn(db) {
  return execFileSync('sqlite3', [db, 'SELECT COUNT(*) FROM placings'], { encoding: 'utf8' }).trim();
}

test('the window, a small contest through the served page, a phone, then the close box', async () => {
  const desktop = makeTempDir('ringtally-wine-window-');
  const { app, url, window } = await startApp(desktop);
  try {
    // The application's icon, not Wine's: mostly the green of its pasture.
    const icons = desktopIcons(window);
    assert.ok(icons.some((icon) => icon.width === 16) && icons.some((icon) => icon.width === 32),
      `icons of 16 and 32 pixels: ${JSON.stringify(icons)}`);
    for (const { rgb: [r, g, b] } of icons) assert.ok(g > r + 20 && g > b + 20, `a green icon: ${JSON.stringify(icons)}`);
    const before = probe(wine.xvfb.display, ['show']);
    assert.equal(textsOf(before)[0], 'No contest is open.');

    const first = await openServedPage(wine.browser, url);
    await runSmallContest(first, 'Wine Fair');
    await until('the contest in the window', () => textsOf(probe(wine.xvfb.display, ['show']))[0] === 'Contest: Wine Fair',
      20000, 500);
    const second = await checkSecondPageSupersedes(wine.browser, url, first);
    await first.close();
    await second.close();

    const health = await fetch(`http://127.0.0.1:${CARD_PORT}/health`);
    assert.deepEqual(await health.json(), { status: 'ok' });
    const db = path.join(desktop, 'Wine Fair', 'contest.db');
    assert.ok(fs.existsSync(`${db}-wal`), 'the contest is open');

    await closeWindow(wine.xvfb.display, window);
    assert.equal(await exitCode(app), 0, app.stderr);
    assert.equal(fs.existsSync(`${db}-wal`), false, 'the database was closed');
    assert.equal(placingsIn(db), '6');
  } finally {
    app.kill();
    fs.rmSync(desktop, { recursive: true, force: true });
  }
});

// Each ending with a contest open; the database must be closed after it.
const endings = [
  {
    name: '"Quit"',
    // A click in the middle of the button; the X window is the client area.
    end: (window) => {
      const [left, top, width, height] = control(probe(wine.xvfb.display, ['show']), 'Quit').box;
      x11('xdotool', ['mousemove', '--window', window, String(left + width / 2), String(top + height / 2), 'click', '1']);
    },
  },
  {
    name: 'the end of the Windows session (WM_QUERYENDSESSION, WM_ENDSESSION)',
    end: () => execFileSync(wine64(), ['wineboot', '--end-session'],
      { env: wineEnv({ DISPLAY: wine.xvfb.display }), timeout: 30000 }),
  },
];

for (const ending of endings) {
  test(`${ending.name} shuts down in order`, async () => {
    const desktop = makeTempDir('ringtally-wine-end-');
    const { app, url, window } = await startApp(desktop);
    try {
      const page = await openServedPage(wine.browser, url);
      await createContest(page, 'Ending');
      const db = path.join(desktop, 'Ending', 'contest.db');
      assert.ok(fs.existsSync(`${db}-wal`), 'the contest is open');
      ending.end(window);
      assert.equal(await exitCode(app), 0, app.stderr);
      assert.equal(fs.existsSync(`${db}-wal`), false, 'the database was closed');
      await page.close();
    } finally {
      app.kill();
      fs.rmSync(desktop, { recursive: true, force: true });
    }
  });
}

test('with the card port taken by another program, the window says the phones cannot reach the cards', async () => {
  const other = net.createServer();
  await new Promise((resolve) => other.listen(TAKEN_CARD_PORT, '0.0.0.0', resolve));
  const desktop = makeTempDir('ringtally-wine-taken-');
  const app = new WineProcess(path.join(buildDir(), 'ringtally.exe'),
    ['--no-browser', '--desktop', desktop, '--card-port', String(TAKEN_CARD_PORT)], { DISPLAY: wine.xvfb.display });
  try {
    await app.nextLine(PAGE_LINE);
    const note = `Phones cannot reach the cards: port ${TAKEN_CARD_PORT} is in use by another program. `
      + 'Close it, then quit and start Ringtally Zuzu again.';
    const shown = await until('the note', () => {
      const window = probe(wine.xvfb.display, ['show']);
      return window && textsOf(window).includes(note) ? window : null;
    }, 30000, 500);
    assert.ok(control(shown, note).fits, 'the note is shown whole');
    assert.ok(probe(wine.xvfb.display, ['click', 'Quit']));
    assert.equal(await exitCode(app), 0, app.stderr);
  } finally {
    app.kill();
    other.close();
    fs.rmSync(desktop, { recursive: true, force: true });
  }
});
