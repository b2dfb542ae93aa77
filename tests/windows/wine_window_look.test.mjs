// How ringtally.exe's window looks under Wine at 96 and 144 dpi (Wine's
// LogPixels), in a Wine desktop of its own so that Wine draws the title bar
// as Windows would: the window read through the Win32 API by window_probe
// (its texts, sizes, icons), and a screenshot of each, kept in tests/output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createContest } from '../browser/main_helpers.mjs';
import { until } from '../window/display.mjs';
import { openServedPage } from './served_page.mjs';
import { useWineDisplay } from './wine_display.mjs';
import { buildDir, endWineSession, makeTempDir, SEP, WineProcess } from './wine.mjs';
import { control, probe, screenshot, setRegistry, textsOf } from './window_probe.mjs';

// A port for each start: the card server binds exclusively on Windows,
// which under Wine waits out the connections the last start left in
// TIME_WAIT.
const CARD_PORTS = { 96: 57453, 144: 57455 };
const PAGE_LINE = /^Page: (http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/)$/;
const OUTPUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'output');
const DESKTOP_KEY = 'HKCU\\Software\\Wine\\Explorer';
const DESKTOP_SIZE_KEY = 'HKCU\\Software\\Wine\\Explorer\\Desktops';
const DPI_KEY = 'HKCU\\Control Panel\\Desktop';
// The icon's green (ui/icons/ringtally.svg), from its lighter to its darker end.
const ICON_GREEN = { low: [25, 80, 40], high: [75, 155, 95] };

const wine = useWineDisplay({
  cleanUp: () => {
    setRegistry(DPI_KEY, 'LogPixels', undefined);
    setRegistry(DESKTOP_KEY, 'Desktop', undefined);
  },
});

// The card lines the Linux host gives on this machine, with the port the
// Windows program listens on; null when it finds no network address.
function cardLinesOnLinux(port) {
  const run = spawnSync(process.env.RINGTALLY_HOST, ['--card-port', '0'],
    { input: JSON.stringify('1:fetch_wifi_addresses:') + '\n', encoding: 'utf8', timeout: 20000 });
  const answer = JSON.parse(run.stdout.split('\n')[0]).slice(2);
  if (answer === '') return null;
  const [placing, , reasons] = answer.split(SEP);
  const withPort = (line) => line.replace(/:\d+\//, `:${port}/`);
  return [withPort(placing), withPort(reasons)];
}

// A phone's write from its own loopback address; answered whatever it says.
function phoneWrites(port, sourceAddress, body) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port, path: '/api/save_card_placing', method: 'POST', localAddress: sourceAddress,
      headers: { 'Content-Type': 'text/plain', 'Content-Length': Buffer.byteLength(body) },
    }, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, text }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

// How many pixels of a PNG lie within the icon's greens (netpbm's ppmhist).
function iconGreenPixels(file) {
  const histogram = execFileSync('sh', ['-c', 'pngtopnm "$1" | ppmhist -noheader', 'sh', file], { encoding: 'utf8' });
  let count = 0;
  for (const line of histogram.trim().split('\n')) {
    const [r, g, b, , n] = line.trim().split(/\s+/).map(Number);
    const rgb = [r, g, b];
    if (rgb.every((v, i) => v >= ICON_GREEN.low[i] && v <= ICON_GREEN.high[i])) count += n;
  }
  return count;
}

// The Wine desktop's X window and where it sits on the screen.
function wineDesktopOrigin() {
  const env = { ...process.env, DISPLAY: wine.xvfb.display };
  const ids = spawnSync('xdotool', ['search', '--onlyvisible', '--name', 'Wine desktop'], { env, encoding: 'utf8' })
    .stdout.trim().split('\n').filter(Boolean);
  if (!ids.length) return null;
  const info = spawnSync('xwininfo', ['-id', ids[0]], { env, encoding: 'utf8' }).stdout;
  return [Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]), Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1])];
}

const seen = {};
for (const dpi of [96, 144]) {
  test(`at ${dpi} dpi the window shows the contest, the card lines and the phones, sized to them`, async () => {
    setRegistry(DPI_KEY, 'LogPixels', dpi, 'REG_DWORD');
    setRegistry(DESKTOP_KEY, 'Desktop', 'Default');
    setRegistry(DESKTOP_SIZE_KEY, 'Default', dpi === 96 ? '1024x700' : '1500x950');
    endWineSession();
    const desktop = makeTempDir('ringtally-wine-look-');
    const app = new WineProcess(path.join(buildDir(), 'ringtally.exe'),
      ['--no-browser', '--desktop', desktop, '--card-port', String(CARD_PORTS[dpi])], { DISPLAY: wine.xvfb.display });
    try {
      const url = PAGE_LINE.exec(await app.nextLine(PAGE_LINE))[1];
      const page = await openServedPage(wine.browser, url);
      const name = `Look Fair ${dpi}`;
      await createContest(page, name);
      // Two phones, one of them twice; an unknown contestant is refused, and
      // answered.
      for (const address of ['127.0.0.2', '127.0.0.3', '127.0.0.2']) {
        assert.equal((await phoneWrites(CARD_PORTS[dpi], address, ['101', '1', '1234'].join(SEP))).status, 200);
      }
      const window = await until('the status in the window', () => {
        const shown = probe(wine.xvfb.display, ['show', '5']);
        return shown && textsOf(shown)[0] === `Contest: ${name}` && textsOf(shown)[3].endsWith(': 2') ? shown : null;
      }, 60000, 500);
      const texts = textsOf(window);
      assert.equal(window.dpi, dpi);
      assert.deepEqual(texts.slice(3), ['Phones answered in the last minute: 2',
        "Open Ringtally shows the organiser's page in your web browser.", 'Open Ringtally', 'Quit']);
      const linuxCardLines = cardLinesOnLinux(CARD_PORTS[dpi]);
      if (linuxCardLines) assert.deepEqual(texts.slice(1, 3), linuxCardLines);
      else assert.deepEqual(texts.slice(1, 3), ['Placing Card: no network address was found.', 'Reasons Card: no network address was found.']);
      // Every line is read whole, nothing lies outside the window.
      for (const c of window.controls) {
        assert.ok(c.visible && c.fits, `"${c.text}" is shown whole: ${JSON.stringify(c)}`);
        const [left, top, width, height] = c.box;
        assert.ok(left >= 0 && top >= 0 && left + width <= window.client[2] && top + height <= window.client[3],
          `"${c.text}" lies inside the window`);
      }
      assert.ok(control(window, 'Quit').box[0] > control(window, 'Open Ringtally').box[0]);
      seen[dpi] = { window };

      const origin = await until('the Wine desktop', wineDesktopOrigin, 20000, 200);
      const [left, top, width, height] = window.outer;
      const file = path.join(OUTPUT, `wine-window-${dpi}dpi.png`);
      await screenshot(wine.xvfb.display, [origin[0] + Math.max(left, 0), origin[1] + Math.max(top, 0), width, height], file);
      // The picture holds the window: the icon's green is in it, at least
      // the icon beside the text.
      const icon = 48 * dpi / 96;
      seen[dpi].green = iconGreenPixels(file);
      assert.ok(seen[dpi].green > icon * icon / 3, `the icon is in ${file}`);

      assert.ok(probe(wine.xvfb.display, ['click', 'Quit']));
      const timer = setTimeout(() => app.kill(), 30000);
      assert.equal(await app.exited, 0, app.stderr);
      clearTimeout(timer);
      const db = path.join(desktop, name, 'contest.db');
      assert.equal(fs.existsSync(`${db}-wal`), false, 'the database was closed');
      await page.close();
    } finally {
      app.kill();
      fs.rmSync(desktop, { recursive: true, force: true });
    }
  });
}

test('the window grows with the text resolution', () => {
  assert.ok(seen[96]?.green && seen[144]?.green, 'both resolutions were seen');
  const [at96, at144] = [seen[96].window, seen[144].window];
  const ratio = (i) => at144.client[i] / at96.client[i];
  for (const i of [2, 3]) assert.ok(ratio(i) > 1.3 && ratio(i) < 1.7, `client ${at96.client} at 96, ${at144.client} at 144`);
  const height = (w, text) => control(w, text).box[3];
  assert.ok(height(at144, 'Quit') > height(at96, 'Quit'));
  assert.ok(height(at144, textsOf(at144)[1]) > height(at96, textsOf(at96)[1]), 'a larger font');
  assert.ok(seen[144].green > seen[96].green * 1.8, `larger icons: ${seen[96].green} then ${seen[144].green} green pixels`);
  // Compact: well inside the old 1040 x 640.
  assert.ok(at96.outer[2] < 760 && at96.outer[3] < 320, `outer ${at96.outer} at 96 dpi`);
});
