// The desktop window under Xvfb, driven through WebKitWebDriver with plain
// W3C WebDriver requests, plus xdotool for what only the window itself
// handles (shortcuts, dialogs, drags from another program). Needs: Xvfb,
// WebKitWebDriver, xdotool, x11-utils, sqlite3, python3-gi with GTK 3 (the
// drag source), and the built `ringtally` (RINGTALLY_APP).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PLACINGS, largestContestPayloads, postAllSource, refusals } from '../browser/largest_contest.mjs';
import { closeWindow } from './x11_close.mjs';
import { captureWindow, freePort, sleep, startXvfb, until } from './display.mjs';
import { inkOnMiddles, pdfPages } from '../browser/printed_pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const app = process.env.RINGTALLY_APP ?? path.join(source, 'build/ringtally');
const outputDir = path.join(source, 'tests/output');
// The main page as the build assembles it, the one the window embeds.
const uiDir = process.env.RINGTALLY_UI_DIR ?? path.join(source, 'build/ui');
// The windows of this suite serve their cards here, never on the application's own port.
const CARD_PORT = 57470;
const cardPortArgs = ['--card-port', String(CARD_PORT)];

let root, home, desktop, display, xvfb, driver, driverUrl;
let env;
// What the desktop's stand-in handlers were asked to open, one a line.
let foldersOpened, addressesOpened;
const children = [];
const sessions = [];

function x11(tool, ...args) {
  return execFileSync(tool, args, { env, encoding: 'utf8', timeout: 10000 }).trim();
}

// Visible top-level windows of a process (the main window, dialogs).
function visibleWindows(pid) {
  try {
    return x11('xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool answers 1 when nothing matches
  }
}

function windowLine(id) {
  const hex = `0x${Number(id).toString(16)}`;
  return x11('xwininfo', '-root', '-tree').split('\n').find((line) => line.trim().startsWith(hex + ' '));
}

async function webdriver(method, url, body) {
  const response = await fetch(driverUrl + url, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
  return json.value;
}

// One application started by WebKitWebDriver through a small launcher that
// records the application's pid and, at its end, its exit code.
class AppSession {
  static count = 0;

  // `environment`: variables the application gets besides the suite's own.
  static async start(environment = {}) {
    const n = ++AppSession.count;
    const runDir = path.join(root, `run-${n}`);
    fs.mkdirSync(runDir);
    const launcher = path.join(runDir, 'launch.sh');
    const exports = Object.entries(environment).map(([name, value]) => `export ${name}="${value}"\n`).join('');
    fs.writeFileSync(launcher, `#!/bin/sh
${exports}cd "${runDir}"
"${app}" "$@" &
echo $! > "${runDir}/pid"
wait $!
echo $? > "${runDir}/exit"
`, { mode: 0o755 });
    const created = await webdriver('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: launcher, args: ['--automation', ...cardPortArgs] } } },
    });
    const session = new AppSession(created, runDir);
    sessions.push(session);
    await session.js(`window.__replies = [];
      window.chrome.webview.addEventListener('message', (event) => window.__replies.push(event.data));`);
    await session.settleStartUp();
    return session;
  }

  constructor(created, runDir) {
    this.id = created.sessionId;
    this.capabilities = created.capabilities;
    this.runDir = runDir;
    this.pid = Number(fs.readFileSync(path.join(runDir, 'pid'), 'utf8'));
    this.received = 0;
  }

  // The page asks which contest is open as it starts, and its reply may come
  // after the test began to listen. The worker answers in order, so once a
  // question of the test's own is answered, every earlier reply is in:
  // those are dropped, and counting starts after it.
  async settleStartUp() {
    await this.js(`window.chrome.webview.postMessage('settle:fetch_open_contest:');`);
    const at = await this.jsAsync(`const done = arguments[0];
      const end = Date.now() + 10000;
      (function poll() {
        const at = window.__replies.findIndex((reply) => reply.startsWith('settle:'));
        if (at >= 0) window.__replies.splice(0, at + 1);
        if (at >= 0 || Date.now() > end) done(at);
        else setTimeout(poll, 10);
      })();`);
    assert.ok(at >= 0, 'the page never answered a question of the test');
  }

  js(script, ...args) {
    return webdriver('POST', `/session/${this.id}/execute/sync`, { script, args });
  }

  jsAsync(script, ...args) {
    return webdriver('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  post(...messages) {
    return this.js('for (const m of arguments[0]) window.chrome.webview.postMessage(m);', messages);
  }

  // The next `count` replies, in arrival order; fails after `timeoutMs`.
  async replies(count, timeoutMs = 10000) {
    const want = this.received + count;
    const all = await this.jsAsync(`const [want, timeoutMs, done] = arguments;
      const end = Date.now() + timeoutMs;
      (function poll() {
        if (window.__replies.length >= want || Date.now() > end) done(window.__replies.slice());
        else setTimeout(poll, 10);
      })();`, want, timeoutMs);
    const fresh = all.slice(this.received);
    assert.equal(fresh.length, count, `replies: ${JSON.stringify(fresh)}`);
    this.received = want;
    return fresh;
  }

  async call(message) {
    await this.post(message);
    return (await this.replies(1))[0];
  }

  // The reply to `message` alone, whatever else arrives meanwhile (the
  // page's own questions); leaves the count of replies alone.
  async answer(message) {
    const id = message.slice(0, message.indexOf(':'));
    await this.post(message);
    return this.jsAsync(`const [id, done] = arguments;
      const end = Date.now() + 10000;
      (function poll() {
        const reply = window.__replies.find((r) => r.startsWith(id + ':'));
        if (reply !== undefined || Date.now() > end) done(reply ?? null);
        else setTimeout(poll, 10);
      })();`, id);
  }

  async click(selector) {
    const found = await webdriver('POST', `/session/${this.id}/element`, { using: 'css selector', value: selector });
    await webdriver('POST', `/session/${this.id}/element/${Object.values(found)[0]}/click`, {});
  }

  // The open alert's text, or null when none is open.
  async alertText() {
    return webdriver('GET', `/session/${this.id}/alert/text`).catch((error) => {
      if (/no such alert/.test(error.message)) return null;
      throw error;
    });
  }

  // Nothing arrives within `ms` (the worker is busy or waiting).
  async noReplyWithin(ms) {
    await sleep(ms);
    const count = await this.js('return window.__replies.length');
    assert.equal(count, this.received, 'a reply arrived while none was expected');
  }

  // The first window the application shows; dialogs come later.
  mainWindow() {
    if (!this.window) {
      const windows = visibleWindows(this.pid);
      if (windows.length === 1) this.window = windows[0];
    }
    return this.window;
  }

  focus() {
    x11('xdotool', 'windowfocus', '--sync', this.mainWindow());
  }

  async exitCode(timeoutMs = 20000) {
    const file = path.join(this.runDir, 'exit');
    await until('the application to exit', () => fs.existsSync(file), timeoutMs);
    return Number(fs.readFileSync(file, 'utf8'));
  }

  async end() {
    await webdriver('DELETE', `/session/${this.id}`).catch(() => {});
  }
}

// Makes a recorder the desktop's default handler for `types` (in the test's
// own home): a program that adds what it is asked to open to a file, one a
// line. Answers a function that reads those lines.
function standInHandler(name, argument, types) {
  const record = path.join(root, `${name}-opened.txt`);
  const program = path.join(root, `${name}.sh`);
  fs.writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${record}"\n`, { mode: 0o755 });
  const applications = path.join(home, '.local/share/applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(path.join(applications, `ringtally-test-${name}.desktop`),
    `[Desktop Entry]\nType=Application\nName=Stand-in ${name}\nExec=${program} ${argument}\n` +
    `MimeType=${types.join(';')};\nNoDisplay=true\n`);
  const list = path.join(home, '.config/mimeapps.list');
  fs.mkdirSync(path.dirname(list), { recursive: true });
  if (!fs.existsSync(list)) fs.writeFileSync(list, '[Default Applications]\n');
  fs.appendFileSync(list, types.map((type) => `${type}=ringtally-test-${name}.desktop\n`).join(''));
  return () => (fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'ringtally-window-'));
  home = path.join(root, 'home');
  desktop = path.join(home, 'Desktop');
  fs.mkdirSync(home);
  const runtime = path.join(root, 'xdg-runtime');
  fs.mkdirSync(runtime, { mode: 0o700 });
  // -noreset keeps root window properties (the resolution test sets one)
  // between clients.
  ({ child: xvfb, display } = await startXvfb(['-noreset']));
  env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    HOME: home,
    DISPLAY: display,
    XDG_RUNTIME_DIR: runtime,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
  };
  // Stand-ins for the desktop's file manager and web browser, known before
  // any window starts.
  foldersOpened = standInHandler('folders', '%f', ['inode/directory']);
  addressesOpened = standInHandler('browser', '%u',
    ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto']);
  const port = await freePort();
  driverUrl = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  await until('WebKitWebDriver', () => fetch(`${driverUrl}/status`).then((r) => r.ok, () => false));
});

after(async () => {
  for (const child of children) child.kill('SIGKILL');
  for (const session of sessions) {
    if (!fs.existsSync(path.join(session.runDir, 'exit'))) {
      try { process.kill(session.pid, 'SIGKILL'); } catch {}
    }
  }
  if (driver) {
    driver.kill('SIGTERM');
    await Promise.race([new Promise((resolve) => driver.once('exit', resolve)), sleep(3000)]);
    driver.kill('SIGKILL');
  }
  if (xvfb) xvfb.kill('SIGTERM');
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test('without a display the start-up says why and ends with exit code 1', async () => {
  const { DISPLAY, WAYLAND_DISPLAY, ...noDisplay } = env;
  const cases = [
    [noDisplay, /^Ringtally Zuzu needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set\.$/m],
    // A display that is named but cannot be opened: GTK's own reason.
    [{ ...noDisplay, DISPLAY: ':4711' }, /^Ringtally Zuzu needs a graphical display: .*:4711.*\.$/m],
  ];
  for (const [childEnv, expected] of cases) {
    const child = spawn(app, [], { env: childEnv, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(stderr, expected);
    assert.doesNotMatch(stderr, /RegisterClassEx/);
  }
});

test('without --automation the window runs and SIGINT ends it with exit code 0', async () => {
  const child = spawn(app, cardPortArgs, { env, stdio: 'ignore' });
  children.push(child);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  await until('the window', () => visibleWindows(child.pid).length === 1, 15000);
  child.kill('SIGINT');
  assert.deepEqual(await exited, { code: 0, signal: null });
});

// Phones that connect to the card port and never finish their request.
async function stuckPhones(count) {
  const sockets = [];
  for (let i = 0; i < count; ++i) {
    const socket = net.connect({ host: '127.0.0.1', port: CARD_PORT, localAddress: `127.0.0.${2 + i}` });
    socket.on('error', () => {});
    await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });
    socket.write('POST /api/save_card_placing HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n10');
    sockets.push(socket);
  }
  return sockets;
}

test('closing the window ends the application with exit code 0 within 3 s, stuck phones or not', async () => {
  const child = spawn(app, cardPortArgs, { env, stdio: 'ignore' });
  children.push(child);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const [id] = await until('the window', () => {
    const windows = visibleWindows(child.pid);
    return windows.length === 1 && windows;
  }, 15000);
  await until('the card server', () => fetch(`http://127.0.0.1:${CARD_PORT}/health`).then((r) => r.ok, () => false));
  const phones = await stuckPhones(4);
  const closing = Date.now();
  await closeWindow(display, id);
  assert.deepEqual(await exited, { code: 0, signal: null });
  assert.ok(Date.now() - closing < 3000, `ended ${Date.now() - closing} ms after the close`);
  for (const socket of phones) socket.destroy();
});

test('the first size follows the display resolution: 1300 by 800 at 120 dpi', async () => {
  x11('xprop', '-root', '-f', 'RESOURCE_MANAGER', '8s', '-set', 'RESOURCE_MANAGER', 'Xft.dpi:\t120');
  const child = spawn(app, cardPortArgs, { env, stdio: 'ignore' });
  children.push(child);
  try {
    const exited = new Promise((resolve) => child.on('exit', resolve));
    const [id] = await until('the window', () => {
      const windows = visibleWindows(child.pid);
      return windows.length === 1 && windows;
    }, 15000);
    assert.match(windowLine(id), /"Ringtally Zuzu": .*\s1300x800\+/);
    child.kill('SIGTERM');
    assert.equal(await exited, 0);
  } finally {
    x11('xprop', '-root', '-remove', 'RESOURCE_MANAGER');
  }
});

// One application for the tests below, ended by SIGTERM at the last of them.
let main;

test('the window: title, size, icon, automation identity', async () => {
  main = await AppSession.start();
  assert.equal(main.capabilities.browserName, 'Ringtally Zuzu');
  assert.equal(main.capabilities.browserVersion, '1.2');
  const id = await until('the window', () => main.mainWindow(), 10000);
  const line = windowLine(id);
  assert.match(line, /"Ringtally Zuzu": \("ringtally" "Ringtally"\)\s+1040x640\+/);
  const icon = x11('xprop', '-id', id, '_NET_WM_ICON');
  for (const size of [16, 32, 48, 128]) assert.match(icon, new RegExp(`Icon \\(${size} x ${size}\\)`));
  // The view fills the window.
  assert.deepEqual(await main.js('return [innerWidth, innerHeight]'), [1040, 640]);
});

test('the page is the built-in main page with window.chrome.webview', async () => {
  const html = fs.readFileSync(path.join(uiDir, 'main.html'), 'utf8');
  const page = await main.js(`return {
    title: document.title,
    text: document.body.innerText.trim().length,
    post: typeof window.chrome.webview.postMessage,
    add: typeof window.chrome.webview.addEventListener,
    remove: typeof window.chrome.webview.removeEventListener,
  }`);
  assert.deepEqual(page, {
    title: html.match(/<title>([^<]*)<\/title>/)[1], text: page.text,
    post: 'function', add: 'function', remove: 'function',
  });
  assert.ok(page.text > 0, 'the page shows text');
  if (/id="contest"/.test(html)) {
    // The main page proper opens on its Contest section.
    assert.equal(await main.js(`const h = document.querySelector('section#contest.active h1');
      return h && h.textContent.trim()`), 'Contest');
  }
  // At the window's first size the whole navigation bar fits, so the page
  // raises no zoom warning at load (a wide system font once pushed it out).
  assert.deepEqual(await main.js(`return {
    fits: document.body.scrollWidth <= window.innerWidth,
    warned: !!document.querySelector('#zoom-warning.active'),
  }`), { fits: true, warned: false });
  // The page cannot replace the channel by accident.
  assert.equal(await main.js(`try { window.chrome.webview = null; } catch (e) {}
    return typeof window.chrome.webview.postMessage`), 'function');
});

test('the Reports link sits between Rankings and About, visible, and the bar still fits', async () => {
  const nav = await main.js(`const links = Array.from(document.querySelectorAll('nav a'));
    const reports = links.find((a) => a.dataset.page === 'reports');
    const box = reports.getBoundingClientRect();
    const bar = document.querySelector('nav');
    return {
      around: links.slice(links.indexOf(reports) - 1, links.indexOf(reports) + 2).map((a) => a.textContent),
      inside: box.width > 0 && box.height > 0 && box.left >= 0 && box.right <= innerWidth,
      lastRight: Math.ceil(links[links.length - 1].getBoundingClientRect().right),
      firstLeft: Math.floor(links[0].getBoundingClientRect().left),
      barFits: bar.scrollWidth <= bar.clientWidth,
      width: innerWidth,
    };`);
  assert.deepEqual(nav.around, ['Rankings', 'Reports', 'About']);
  assert.equal(nav.inside, true, JSON.stringify(nav));
  assert.equal(nav.barFits, true, JSON.stringify(nav));
  assert.ok(nav.firstLeft >= 0 && nav.lastRight <= nav.width, JSON.stringify(nav));
  const link = await webdriver('POST', `/session/${main.id}/element`,
    { using: 'css selector', value: 'nav a[data-page="reports"]' });
  const id = Object.values(link)[0];
  assert.equal(await webdriver('GET', `/session/${main.id}/element/${id}/displayed`), true);
});


test('a page message goes through the worker: create_contest makes the contest folder', async () => {
  assert.equal(await main.call('1:create_contest:Window Test'), '1:');
  const database = path.join(desktop, 'Window Test', 'contest.db');
  assert.ok(fs.existsSync(database), `${database} exists`);
  assert.equal(await main.call('2:create_contest:Window Test'),
    '2:ERROR:This contest already exists on your desktop.');
  assert.equal(await main.call('3:no_such_command:x'), '3:ERROR:Unknown function.');
});

test('message texts cross both ways intact', async () => {
  // Without a colon the whole message is the reply id, so it comes back.
  const cases = [
    ['plain', 'plain'],
    ['quote " backslash \\ apostrophe \'', 'quote " backslash \\ apostrophe \''],
    ['</script><script>throw 1</script>', '</script><script>throw 1</script>'],
    ['line\nbreak\r\ttab \u2028 \u2029', 'line\nbreak\r\ttab \u2028 \u2029'],
    ['nul\u0000inside', 'nul\u0000inside'],
    ['Zo\u00eb \u{1F404} \u20ac', 'Zo\u00eb \u{1F404} \u20ac'],
    ['lone \uD800 surrogate', 'lone \uFFFD surrogate'],
    ['', ''],
  ];
  await main.post(...cases.map(([sent]) => sent));
  const replies = await main.replies(cases.length);
  assert.deepEqual(replies, cases.map(([, back]) => `${back}:ERROR:Unknown function.`));
});

test('removeEventListener stops delivery to that listener only', async () => {
  const seen = await main.jsAsync(`const done = arguments[0];
    const heard = [];
    const listener = (event) => heard.push(event.data);
    window.chrome.webview.addEventListener('message', listener);
    window.chrome.webview.removeEventListener('message', listener);
    const last = (event) => {
      window.chrome.webview.removeEventListener('message', last);
      done({ heard, last: event.data });
    };
    window.chrome.webview.addEventListener('message', last);
    window.chrome.webview.postMessage('20:no_such_command:');`);
  assert.deepEqual(seen, { heard: [], last: '20:ERROR:Unknown function.' });
  main.received += 1;
});

test('a burst of requests is answered in order', async () => {
  const expected = [];
  const messages = [];
  for (let i = 100; i < 400; ++i) {
    if (i % 3 === 0) {
      messages.push(`${i}:create_contest:Window Test`);
      expected.push(`${i}:ERROR:This contest already exists on your desktop.`);
    } else if (i % 3 === 1) {
      messages.push(`${i}:unknown_${i}:${i}`);
      expected.push(`${i}:ERROR:Unknown function.`);
    } else {
      messages.push(`${i}:no_such_command`);
      expected.push(`${i}:ERROR:Unknown function.`);
    }
  }
  await main.post(...messages);
  assert.deepEqual(await main.replies(messages.length, 20000), expected);
});

test('Open Folder shows the exported Results folder through the desktop\'s folder handler', async () => {
  assert.equal(await main.call('r1:open_results_folder:'),
    'r1:ERROR:There are no exported results yet. Click Export CSV first.');
  const results = path.join(desktop, 'Window Test', 'Results');
  assert.equal(await main.call('r2:export_results:'), `r2:${results}`);
  assert.ok(fs.existsSync(path.join(results, 'score-sheets.csv')));
  assert.equal(await main.call('r3:open_results_folder:'), `r3:${results}`);
  await until('the folder handler to run', () => foldersOpened().length > 0, 10000);
  assert.deepEqual(foldersOpened(), [results]);
});

// A page of someone else's, as a dropped file or link would bring it: on
// load it posts a division through every channel the window's page has.
function foreignPage() {
  const file = path.join(root, 'foreign.html');
  const message = 'f1:save_division:none\u001fForeign\u001f3';
  fs.writeFileSync(file, `<!DOCTYPE html><html><head><title>Foreign</title><script>
    const message = ${JSON.stringify(message)};
    try { window.chrome.webview.postMessage(message); } catch (e) {}
    try { window.webkit.messageHandlers.ringtally.postMessage(message); } catch (e) {}
    </script></head><body>foreign</body></html>`);
  return file;
}

test('the window shows its own page only: other pages are refused and their messages never reach the contest', async () => {
  const database = path.join(desktop, 'Window Test', 'contest.db');
  const stored = () => x11('sqlite3', database, 'SELECT count(*) FROM divisions;');
  const divisions = await main.call('g1:fetch_divisions:');
  const count = stored();
  const html = fs.readFileSync(path.join(uiDir, 'main.html'), 'utf8');
  const title = html.match(/<title>([^<]*)<\/title>/)[1];
  const file = foreignPage();
  const url = pathToFileURL(file).href;
  const source = fs.readFileSync(file, 'utf8');
  await webdriver('POST', `/session/${main.id}/timeouts`, { pageLoad: 3000 });
  const ways = [
    ['the driver navigates to a file', () => webdriver('POST', `/session/${main.id}/url`, { url })],
    ['a script sets the location to a file', () => main.js('location.href = arguments[0]', url)],
    ['a script opens a data: page', () => main.js(`location.href = 'data:text/html,' + encodeURIComponent(arguments[0])`, source)],
    ['a script opens a new window', () => main.js('window.open(arguments[0])', url)],
    ['a form posts to a file', () => main.js(`const f = document.createElement('form');
      f.action = arguments[0]; f.method = 'get'; document.body.append(f); f.submit(); f.remove();`, url)],
    ['a clicked link to a file', async () => {
      await main.js(`const a = document.createElement('a'); a.id = 'foreign-link'; a.href = arguments[0];
        a.textContent = 'foreign'; a.style = 'position:fixed;top:0;left:0;z-index:99999';
        document.body.append(a);`, url);
      const link = await webdriver('POST', `/session/${main.id}/element`, { using: 'css selector', value: '#foreign-link' });
      await webdriver('POST', `/session/${main.id}/element/${Object.values(link)[0]}/click`, {}).catch(() => {});
      await main.js(`document.getElementById('foreign-link').remove()`);
    }],
  ];
  for (const [what, go] of ways) {
    await go().catch(() => {});  // a refused navigation may end the driver's wait with an error
    await sleep(500);
    const shown = await main.js(`return { href: location.href, title: document.title,
      channel: typeof window.chrome.webview.postMessage, replies: Array.isArray(window.__replies) }`);
    assert.deepEqual(shown, { href: 'about:blank', title, channel: 'function', replies: true }, what);
  }
  await main.noReplyWithin(300);
  assert.equal(stored(), count, 'no division was stored');
  assert.equal(await main.call('g2:fetch_divisions:'), divisions.replace(/^g1:/, 'g2:'));
});

// What the window shows, and that its page still has its channel.
function shownPage(session) {
  return session.js(`return { href: location.href, title: document.title,
    channel: typeof window.chrome.webview.postMessage, replies: Array.isArray(window.__replies) }`);
}

function mainPageTitle() {
  return fs.readFileSync(path.join(uiDir, 'main.html'), 'utf8').match(/<title>([^<]*)<\/title>/)[1];
}

test('web addresses the page opens go to the system\'s browser; the window keeps the organiser\'s page', async () => {
  const database = path.join(desktop, 'Window Test', 'contest.db');
  const stored = () => x11('sqlite3', database, 'SELECT count(*) FROM divisions;');
  const count = stored();
  const expected = { href: 'about:blank', title: mainPageTitle(), channel: 'function', replies: true };
  await webdriver('POST', `/session/${main.id}/timeouts`, { pageLoad: 3000 });
  // Something the organiser clicks, fixed over the page's top left corner.
  const clicked = async (html) => {
    await main.js(`document.body.insertAdjacentHTML('beforeend', arguments[0]);`,
      `<div id="opener" style="position:fixed;top:0;left:0;z-index:99999;background:white">${html}</div>`);
    await main.click('#opener > *').catch(() => {});  // a refused navigation may end the driver's wait
    await main.js(`document.getElementById('opener').remove()`);
  };
  // Addresses on a port WebKit refuses to load (9, "discard") never reach
  // the window's policy at all; these use the usual ports. Nothing is
  // fetched: only the stand-in browser sees them.
  const ways = [
    ['a link the organiser clicks', 'http://127.0.0.1/link?a=1&b=2',
      (url) => clicked(`<a href="${url}">link</a>`)],
    ['a link that opens a new window', 'https://127.0.0.1/new-window',
      (url) => clicked(`<a href="${url}" target="_blank">new window</a>`)],
    ['window.open() from a button', 'https://127.0.0.1/window-open',
      (url) => clicked(`<button onclick="window.open('${url}')">open</button>`)],
    ['a script setting the location', 'http://127.0.0.1/location',
      (url) => main.js('location.href = arguments[0]', url).catch(() => {})],
  ];
  const handed = [];
  for (const [what, url, open] of ways) {
    await open(url);
    handed.push(url);
    await until(`${what}: the browser`, () => addressesOpened().length >= handed.length, 10000);
    assert.deepEqual(addressesOpened(), handed, what);
    assert.deepEqual(await shownPage(main), expected, what);
  }
  // Other schemes go nowhere, not even to a program that takes them.
  for (const [what, html] of [
    ['a mail link', '<a href="mailto:judge@127.0.0.1">mail</a>'],
    ['window.open() of a file', `<button onclick="window.open('${pathToFileURL(foreignPage()).href}')">file</button>`],
  ]) {
    await clicked(html);
    await sleep(1000);
    assert.deepEqual(addressesOpened(), handed, what);
    assert.deepEqual(await shownPage(main), expected, what);
  }
  await main.noReplyWithin(300);
  assert.equal(stored(), count, 'nothing reached the contest');
});

const dragSource = path.join(here, 'drag_source.py');

// Drags what another program offers (`kind`: file, link or text) from its
// own window onto the point (x, y) of `session`'s window, as a hand would:
// press, move in steps, release. Answers what that program saw.
async function dragOnto(session, kind, value, x, y) {
  const source = spawn('/usr/bin/python3', [dragSource, kind, value, '1300', '100'],
    { env, stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(source);
  let out = '';
  source.stdout.on('data', (chunk) => { out += chunk; });
  try {
    await until('the drag source', () => /^ready /m.test(out), 10000);
    const geometry = Object.fromEntries(x11('xdotool', 'getwindowgeometry', '--shell', session.mainWindow())
      .split('\n').map((line) => line.split('=')));
    const [fromX, fromY] = [1360, 160];
    const [toX, toY] = [Number(geometry.X) + x, Number(geometry.Y) + y];
    x11('xdotool', 'mousemove', String(fromX), String(fromY), 'sleep', '0.2', 'mousedown', '1');
    const steps = 20;
    for (let i = 1; i <= steps; ++i) {
      x11('xdotool', 'mousemove', String(Math.round(fromX + (toX - fromX) * i / steps)),
        String(Math.round(fromY + (toY - fromY) * i / steps)));
      await sleep(30);
    }
    await sleep(300);
    x11('xdotool', 'mouseup', '1');
    await until('the drag to end', () => /^end$/m.test(out), 10000);
  } finally {
    source.kill();
  }
  return out.split('\n').filter(Boolean);
}

test('drops of files, links and text from another program onto the window do nothing', async () => {
  const database = path.join(desktop, 'Window Test', 'contest.db');
  const stored = () => x11('sqlite3', database, 'SELECT count(*) FROM divisions;');
  const count = stored();
  const opened = addressesOpened().length;
  // A text box and a plain area over the page, and a log of every drag
  // event the page sees.
  await main.js(`window.__dragEvents = [];
    for (const type of ['dragenter', 'dragover', 'drop'])
      document.addEventListener(type, (e) => { if (window.__dragEvents.at(-1) !== type) window.__dragEvents.push(type); }, true);
    document.body.insertAdjacentHTML('beforeend',
      '<div id="drop-area" style="position:fixed;left:0;top:0;width:100%;height:100%;background:white;z-index:99998"></div>' +
      '<textarea id="drop-box" style="position:fixed;left:300px;top:150px;width:400px;height:200px;z-index:99999"></textarea>');`);
  const box = [500, 250];
  const area = [500, 500];
  const file = pathToFileURL(foreignPage()).href;
  const link = 'http://127.0.0.1/dropped-link';
  const cases = [
    ['a file onto a text box', 'file', file, box],
    ['a link onto a text box', 'link', link, box],
    ['text onto a text box', 'text', 'dropped words', box],
    ['a file onto the page', 'file', file, area],
    ['a link onto the page', 'link', link, area],
  ];
  try {
    for (const [what, kind, value, [x, y]] of cases) {
      const seen = await dragOnto(main, kind, value, x, y);
      assert.ok(seen.includes(`over ${main.mainWindow()}`), `${what}: the drag reached the window: ${seen}`);
      assert.deepEqual(seen.filter((line) => line.startsWith('data-get')), [], `${what}: nothing took the data`);
      const page = await main.js(`return { shown: { href: location.href, title: document.title,
          channel: typeof window.chrome.webview.postMessage, replies: Array.isArray(window.__replies) },
        text: document.getElementById('drop-box').value, events: window.__dragEvents }`);
      assert.deepEqual(page, {
        shown: { href: 'about:blank', title: mainPageTitle(), channel: 'function', replies: true },
        text: '', events: [],
      }, what);
    }
  } finally {
    await main.js(`document.getElementById('drop-area').remove(); document.getElementById('drop-box').remove();`);
  }
  await main.noReplyWithin(300);
  assert.equal(stored(), count, 'nothing reached the contest');
  assert.equal(addressesOpened().length, opened, 'no dropped link went to the browser');
});

test('keyboard: Ctrl++ / Ctrl+- / Ctrl+0 zoom, Ctrl+F finds in the page', async () => {
  main.focus();
  const width = () => main.js('return innerWidth');
  assert.equal(await width(), 1040);
  x11('xdotool', 'key', 'ctrl+plus');
  await until('zoom in', async () => (await width()) < 1040, 10000);
  x11('xdotool', 'key', 'ctrl+0');
  await until('zoom reset', async () => (await width()) === 1040, 10000);
  x11('xdotool', 'key', 'ctrl+minus');
  await until('zoom out', async () => (await width()) > 1040, 10000);
  x11('xdotool', 'key', 'ctrl+0');
  await until('zoom reset', async () => (await width()) === 1040, 10000);

  const word = await main.js(`return document.body.innerText.match(/[A-Za-z]{4,}/)[0]`);
  x11('xdotool', 'key', 'ctrl+f');
  await until('the find bar to take the focus', async () => !(await main.js('return document.hasFocus()')), 10000);
  x11('xdotool', 'type', '--delay', '20', word);
  await until('the match', async () =>
    (await main.js('return String(getSelection())')).toLowerCase() === word.toLowerCase(), 10000);
  x11('xdotool', 'key', 'Escape');
  await until('the page to get the focus back', () => main.js('return document.hasFocus()'), 10000);
});

test('Ctrl+V pastes into an input', async () => {
  main.focus();
  await main.js(`document.body.insertAdjacentHTML('beforeend',
      '<input id="paste-from" value="pasted words"><input id="paste-to">');
    const from = document.getElementById('paste-from');
    window.copiedToClipboard = false;
    from.addEventListener('copy', () => { window.copiedToClipboard = true; });
    from.focus();
    from.select();`);
  x11('xdotool', 'key', 'ctrl+c');
  // The key reaches the page in its own time: move on only once it copied.
  await until('the copy', async () => main.js('return window.copiedToClipboard'), 10000);
  await main.js(`document.getElementById('paste-to').focus()`);
  x11('xdotool', 'key', 'ctrl+v');
  await until('the paste', async () =>
    (await main.js(`return document.getElementById('paste-to').value`)) === 'pasted words', 10000);
  await main.js(`document.getElementById('paste-from').remove(); document.getElementById('paste-to').remove()`);
});

// Each way of printing opens the print dialog; Escape cancels it. (WebKit
// ignores window.print() in a page under automation, so the page's own call
// cannot be driven from here.)
for (const [way, ask] of [
  ['Ctrl+P', () => x11('xdotool', 'key', 'ctrl+p')],
  ['the context menu', () => {
    const [x, y] = [300, 300];
    x11('xdotool', 'mousemove', '--window', main.mainWindow(), String(x), String(y), 'click', '3');
    // Print is the menu's last item.
    x11('xdotool', 'sleep', '0.5', 'key', 'Up', 'Return');
  }],
]) {
  test(`printing through ${way}`, async () => {
    main.focus();
    const before = visibleWindows(main.pid).length;
    ask();
    const windows = await until('the print dialog', () => {
      const now = visibleWindows(main.pid);
      return now.length > before && now;
    }, 5000);
    const dialog = windows.find((id) => id !== main.mainWindow());
    assert.match(x11('xprop', '-id', dialog, 'WM_NAME'), /Print/);
    x11('xdotool', 'windowfocus', '--sync', dialog, 'key', 'Escape');
    await until('the print dialog to close', () => visibleWindows(main.pid).length === before, 5000);
  });
}

const cardServerPlaceholder =
  fs.readFileSync(path.join(source, 'cards/card_server.cpp'), 'utf8').startsWith('// Placeholder');

test('the card server answers on its port while the window runs',
  { todo: cardServerPlaceholder && 'the card server is still a placeholder that never listens' },
  async () => {
    const response = await fetch(`http://127.0.0.1:${CARD_PORT}/health`);
    assert.equal(response.status, 200);
  });

// Taken from the X server, as the organiser sees the window. (WebKit's
// automation screenshot never answers once a context menu has been shown in
// a view that draws without compositing, as this one does.)
test('screenshot of the window', async () => {
  await main.jsAsync(`const done = arguments[0];
    requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  const { png, width, height, pixel } = captureWindow(env, main.mainWindow());
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.deepEqual([width, height], [1040, 640], 'the whole window');
  // The page is painted: the navigation bar's grey above the white page.
  assert.deepEqual([pixel(2, 2), pixel(width - 3, height - 3)], [[0xf0, 0xf0, 0xf0], [0xff, 0xff, 0xff]]);
  fs.mkdirSync(outputDir, { recursive: true });
  fs.writeFileSync(path.join(outputDir, 'window.png'), png);
});

test('SIGTERM ends the application with exit code 0 and the database closed', async () => {
  const folder = path.join(desktop, 'Window Test');
  assert.ok(fs.existsSync(path.join(folder, 'contest.db-wal')), 'the open contest keeps its journal');
  const phones = await stuckPhones(4);
  const signalled = Date.now();
  process.kill(main.pid, 'SIGTERM');
  assert.equal(await main.exitCode(), 0);
  assert.ok(Date.now() - signalled < 3000, `ended ${Date.now() - signalled} ms after SIGTERM`);
  for (const socket of phones) socket.destroy();
  assert.ok(!fs.existsSync(path.join(folder, 'contest.db-wal')), 'the journal was folded back');
  assert.equal(x11('sqlite3', path.join(folder, 'contest.db'), 'SELECT name FROM contest;'), 'Window Test');
  await main.end();
});

test('SIGTERM while the print dialog is open still ends the application with 0', async () => {
  const session = await AppSession.start();
  session.focus();
  x11('xdotool', 'key', 'ctrl+p');
  await until('the print dialog', () => visibleWindows(session.pid).length === 2, 5000);
  process.kill(session.pid, 'SIGTERM');
  assert.equal(await session.exitCode(), 0);
  await session.end();
});

test('the open-file dialog: cancel, the preset name, a typed path, a close while it is open', async () => {
  let session = await AppSession.start();
  const database = path.join(desktop, 'Window Test', 'contest.db');
  // A contest file right in the desktop folder, where the dialog starts.
  fs.copyFileSync(database, path.join(desktop, 'contest.db'));
  const dialogOf = async () => {
    const windows = await until('the file dialog', () => {
      const now = visibleWindows(session.pid);
      return now.length === 2 && now;
    }, 5000);
    const dialog = windows.find((id) => id !== session.mainWindow());
    x11('xdotool', 'windowfocus', '--sync', dialog);
    return dialog;
  };
  const restart = async () => {
    process.kill(session.pid, 'SIGTERM');
    assert.equal(await session.exitCode(), 0);
    await session.end();
    session = await AppSession.start();
  };

  // Cancel gives "None"; the worker waits meanwhile, so later requests wait too.
  await session.post('1:open_contest:', '2:no_such_command:');
  await dialogOf();
  await session.noReplyWithin(500);
  // The first Escape leaves the preset name's entry, the second cancels.
  x11('xdotool', 'key', 'Escape');
  await session.noReplyWithin(300);
  assert.equal(visibleWindows(session.pid).length, 2, 'the dialog stays after one Escape');
  x11('xdotool', 'key', 'Escape');
  assert.deepEqual(await session.replies(2), ['1:None', '2:ERROR:Unknown function.']);

  // Enter alone takes the preset name in the desktop folder.
  await session.post('3:open_contest:');
  await dialogOf();
  x11('xdotool', 'sleep', '0.3', 'key', 'Return');
  assert.deepEqual(await session.replies(1), ['3:Window Test']);

  // With a contest open, opening another is refused at once, without a dialog.
  await session.post('4:open_contest:');
  assert.deepEqual(await session.replies(1), ['4:ERROR:A contest is already open, and only one ' +
    'contest can be open at a time. To open another contest, close Ringtally Zuzu and start it again.']);
  assert.equal(visibleWindows(session.pid).length, 1, 'no dialog');

  // A typed path is taken as well (in a fresh start: one contest a run).
  await restart();
  await session.post('1:open_contest:');
  await dialogOf();
  x11('xdotool', 'sleep', '0.3', 'key', 'ctrl+a');
  x11('xdotool', 'type', '--delay', '10', database);
  x11('xdotool', 'sleep', '0.3', 'key', 'Return');
  assert.deepEqual(await session.replies(1), ['1:Window Test']);

  // Closing while the dialog is open still ends the worker's wait.
  await restart();
  await session.post('5:open_contest:');
  await dialogOf();
  process.kill(session.pid, 'SIGTERM');
  assert.equal(await session.exitCode(), 0);
  assert.ok(!fs.existsSync(path.join(desktop, 'contest.db-wal')), 'the journal was folded back');
  await session.end();
});

test('the largest contest: Ctrl+F finds a row of Individual Scores far below the screen', { timeout: 240000 }, async () => {
  const session = await AppSession.start();
  await webdriver('POST', `/session/${session.id}/timeouts`, { script: 120000 });
  await session.js(`document.getElementById('contest-name-inp').value = 'Long Tables';
    document.getElementById('create-contest-btn').click();`);
  await until('the contest', async () => (await session.js(`return document.getElementById('contest-name').textContent`)) === 'Long Tables', 10000);
  const replies = await session.jsAsync(`const [payloads, done] = arguments; (${postAllSource})(payloads).then(done);`,
    largestContestPayloads());
  assert.deepEqual(refusals(replies), []);
  await session.js(`document.querySelector('nav a[data-page="individual-scores"]').click();`);
  await until('every row', () => session.js(`return !document.querySelector('[aria-busy="true"]') &&
    document.querySelectorAll('#indiv-scores-table tbody tr').length === ${PLACINGS}`), 30000);
  const target = await session.js(`document.querySelector('main').scrollTop = 0;
    const rows = document.querySelectorAll('#indiv-scores-table tbody tr');
    const row = rows[rows.length - 1];
    return { text: row.cells[2].textContent, top: row.getBoundingClientRect().top, height: innerHeight };`);
  assert.ok(target.top > target.height * 10, `the last row is far below the screen: ${JSON.stringify(target)}`);
  session.focus();
  x11('xdotool', 'key', 'ctrl+f');
  await until('the find bar to take the focus', async () => !(await session.js('return document.hasFocus()')), 10000);
  x11('xdotool', 'type', '--delay', '20', target.text);
  // The first match of the text, wherever it is, is selected and brought on
  // screen, in a row that was not laid out before.
  const match = await until('the match on screen', async () => {
    const seen = await session.js(`const selection = getSelection();
      if (String(selection) !== arguments[0] || !selection.anchorNode) return null;
      const row = selection.anchorNode.parentElement.closest('tr');
      const box = row.getBoundingClientRect();
      return { index: Array.from(document.querySelectorAll('#indiv-scores-table tbody tr')).indexOf(row),
        onScreen: box.top >= 0 && box.bottom <= innerHeight };`, target.text);
    return seen && seen.onScreen && seen;
  }, 10000);
  assert.ok(match.index >= 100, `the match is in row ${match.index}, past the first group`);
  x11('xdotool', 'key', 'Escape');
  process.kill(session.pid, 'SIGTERM');
  assert.equal(await session.exitCode(), 0);
  await session.end();
});

// The copy of `name` in `folder` that is newest by the minute and number in
// its name ("Fair 2026-12-11 1430 (2).db"), as the Contest section shows it.
function newestCopy(folder, name) {
  const order = (file) => {
    const number = file.match(/ \((\d+)\)\.db$/);
    return [file.slice(name.length + 1, name.length + 16), number ? Number(number[1]) : 1];
  };
  const newer = (a, b) => (order(a)[0] !== order(b)[0] ? order(a)[0] > order(b)[0] : order(a)[1] > order(b)[1]);
  return fs.readdirSync(folder).filter((file) => file.startsWith(`${name} `) && file.endsWith('.db'))
    .reduce((best, file) => (best === null || newer(file, best) ? file : best), null);
}

function statusLine(session) {
  return session.js(`const line = document.getElementById('backup-status');
    return { text: line.textContent, path: line.title };`);
}

// "The last backup was made on 2026-12-11 at 14:30." for a copy's file name.
function madeAt(file) {
  const [, day, hour, minute] = file.match(/ (\d{4}-\d\d-\d\d) (\d\d)(\d\d)( \(\d+\))?\.db$/);
  return `The last backup was made on ${day} at ${hour}:${minute}.`;
}

test('Back Up To…: GTK\'s folder chooser takes a typed folder, Cancel does nothing, and a restart still shows the last backup', async () => {
  let session = await AppSession.start();
  await until('the window', () => session.mainWindow(), 10000);
  const name = 'Backup Test';
  const folder = path.join(desktop, name);
  const backups = path.join(folder, 'Backups');
  await webdriver('POST', `/session/${session.id}/element/${Object.values(await webdriver('POST',
    `/session/${session.id}/element`, { using: 'css selector', value: '#contest-name-inp' }))[0]}/value`, { text: name });
  await session.click('#create-contest-btn');
  await until('the contest', async () => (await session.js(`return document.getElementById('contest-name').textContent`)) === name);
  // The first automatic copy follows the contest's creation; wait for it,
  // so that the status line changes only by what the test does.
  await until('the first automatic copy', () => fs.existsSync(backups) && newestCopy(backups, name) !== null, 10000);
  const stick = path.join(root, 'USB stick');
  fs.mkdirSync(stick);
  const chooser = async () => {
    await session.click('#backup-to-btn');
    const windows = await until('the folder chooser', () => {
      const now = visibleWindows(session.pid);
      return now.length === 2 && now;
    }, 5000);
    const dialog = windows.find((id) => id !== session.mainWindow());
    assert.match(x11('xprop', '-id', dialog, 'WM_NAME'), /"Back Up To"/);
    x11('xdotool', 'windowfocus', '--sync', dialog);
    return dialog;
  };
  const closed = () => until('the chooser to close', () => visibleWindows(session.pid).length === 1, 5000);

  // Cancel: no copy anywhere and no word; the status line (read again once
  // the chooser is answered) still names the automatic copy. The worker
  // answers while the chooser is open.
  const copies = fs.readdirSync(backups);
  const automatic = newestCopy(backups, name);
  await chooser();
  assert.equal(await session.answer('b1:fetch_open_contest:'), `b1:${name}`);
  x11('xdotool', 'key', 'Escape');
  await closed();
  await sleep(500);
  assert.equal(await session.alertText(), null);
  assert.deepEqual(fs.readdirSync(stick), []);
  assert.deepEqual(fs.readdirSync(backups), copies);
  assert.deepEqual(await statusLine(session), { text: madeAt(automatic), path: path.join(backups, automatic) });

  // A folder typed into the chooser's location (Ctrl+L) takes the copy,
  // which the page names and the status line shows.
  await chooser();
  x11('xdotool', 'sleep', '0.3', 'key', 'ctrl+l');
  x11('xdotool', 'type', '--delay', '10', stick);
  x11('xdotool', 'sleep', '0.3', 'key', 'Return');
  await closed();
  const told = await until('the page to name the copy', () => session.alertText(), 15000);
  const [file] = fs.readdirSync(stick);
  assert.match(file, new RegExp(`^${name} \\d{4}-\\d\\d-\\d\\d \\d{4}\\.db$`));
  const copy = path.join(stick, file);
  assert.equal(told, `The contest was backed up to ${copy}.`);
  await webdriver('POST', `/session/${session.id}/alert/accept`, {});
  assert.equal(x11('sqlite3', copy, 'PRAGMA integrity_check;'), 'ok');
  assert.equal(x11('sqlite3', copy, 'SELECT name FROM contest;'), name);
  await until('the status line', async () => (await statusLine(session)).path === copy, 5000);
  assert.deepEqual(await statusLine(session), { text: madeAt(file), path: copy });

  // After a restart the section shows the newest copy in the contest's
  // Backups folder (the closing copy of the run before).
  process.kill(session.pid, 'SIGTERM');
  assert.equal(await session.exitCode(), 0);
  await session.end();
  const newest = newestCopy(backups, name);
  session = await AppSession.start();
  await until('the window', () => session.mainWindow(), 10000);
  await session.click('#open-contest-btn');
  const [dialog] = await until('the open dialog', () => {
    const now = visibleWindows(session.pid).filter((id) => id !== session.mainWindow());
    return now.length === 1 && now;
  }, 5000);
  x11('xdotool', 'windowfocus', '--sync', dialog);
  x11('xdotool', 'sleep', '0.3', 'key', 'ctrl+a');
  x11('xdotool', 'type', '--delay', '10', path.join(folder, 'contest.db'));
  x11('xdotool', 'sleep', '0.3', 'key', 'Return');
  await until('the contest', async () => (await session.js(`return document.getElementById('contest-name').textContent`)) === name);
  await until('the status line', async () => (await statusLine(session)).path !== '', 5000);
  assert.deepEqual(await statusLine(session), { text: madeAt(newest), path: path.join(backups, newest) });
  process.kill(session.pid, 'SIGTERM');
  assert.equal(await session.exitCode(), 0);
  await session.end();
});

// Card Entry in the window, typed on the real keyboard (xdotool).

// A window with a contest of four contestants (Ann, Bob, Cy and Di, 1011 to
// 1014) and two cattle classes judged 1234 with cuts 253, so a placing's
// score is a worked example (1234 50, 2134 48, 1243 47, 1324 45, 2143 45,
// 4321 15). Leaves the focus in Card Entry's number, reached by Tab, with
// the X keyboard's focus on the window. Answers the session, the page's state and keys.
async function cardEntryWindow(name) {
  const session = await AppSession.start();
  await until('the window', () => session.mainWindow(), 10000);
  await webdriver('POST', `/session/${session.id}/element/${Object.values(await webdriver('POST',
    `/session/${session.id}/element`, { using: 'css selector', value: '#contest-name-inp' }))[0]}/value`, { text: name });
  await session.click('#create-contest-btn');
  const page = (script) => session.js(script);
  await until('the contest', async () => (await page(`return document.getElementById('contest-name').textContent`)) === name);
  const setup = ['save_division:none\u001fJunior\u001f3', 'save_team:none\u001f1000\u001fBlue\u001fTeam\u001f',
    ...['Ann', 'Bob', 'Cy', 'Di'].map((n) => `call_save_contestant:none\u001f1010\u001f${n}`),
    'save_class_type:none\u001fCattle',
    'save_class:none\u001f1\u001fAngus\u001f1234\u001f253', 'save_class:none\u001f1\u001fHereford\u001f1234\u001f253'];
  for (const [i, message] of setup.entries()) assert.equal(await session.answer(`c${i}:${message}`), `c${i}:`);
  // The sections' Clear buttons fill their tables again from the host.
  await page(`document.getElementById('clear-contestant-btn').click();
    document.getElementById('clear-class-btn').click();`);
  await until('the tables', async () => (await page(`return document.querySelectorAll('#contestants-body tr').length +
    ' ' + document.querySelectorAll('#card-entry-classes input[data-class-id]').length`)) === '4 2', 10000);

  const rowsOf = (body) => `Array.from(document.querySelectorAll('#${body} tr'), (tr) => Array.from(tr.cells, (c) => c.textContent))`;
  const state = () => page(`return {
    focus: document.activeElement.id,
    status: document.getElementById('card-entry-status').textContent,
    contestant: document.getElementById('card-entry-contestant-inp').value,
    contestantNote: document.getElementById('card-entry-contestant-note').textContent,
    values: Array.from(document.querySelectorAll('#card-entry-classes input[data-class-id]'), (i) => i.value),
    invalid: Array.from(document.querySelectorAll('#card-entry-classes input[data-class-id]'), (i) => i.getAttribute('aria-invalid')),
    notes: Array.from(document.querySelectorAll('#card-entry-classes .card-entry-note'), (n) => n.textContent),
    replaceShown: !document.getElementById('replace-card-entry-btn').classList.contains('hidden'),
    placings: ${rowsOf('placings-body')}.map((r) => r.slice(0, 3).join(' ')).sort(),
    log: ${rowsOf('card-log-body')}.map((r) => r.slice(1, 7).join(' ')),
    cards: Array.from(document.querySelectorAll('#placings-grid-table tbody tr'), (tr) =>
      tr.cells[1].textContent + ' ' + (document.querySelector('#placings-grid-table thead th:nth-child(3)').textContent === 'Card'
        ? tr.cells[2].textContent : '-')),
  }`);
  const typed = (keys) => x11('xdotool', 'type', '--delay', '40', keys);
  const key = (...names) => x11('xdotool', 'key', ...names);
  // Opens a section from the bar and presses Tab until `id` has the focus
  // (a bounded number of presses), as an organiser without a mouse would.
  const tabTo = async (section, id) => {
    await session.click(`nav a[data-page="${section}"]`);
    session.focus();
    for (let presses = 0; presses <= 40; presses += 1) {
      if ((await page('return document.activeElement.id')) === id) return;
      key('Tab');
    }
    assert.fail(`Tab never reached #${id}`);
  };
  // Types keys that end on Save Card, presses Enter there and waits for the
  // host's word in the status line.
  const keyCard = async (keys, status) => {
    if (keys) typed(keys);
    await until('Save Card to have the focus', async () => (await state()).focus === 'save-card-entry-btn', 5000);
    key('Return');
    await until(`"${status}"`, async () => (await state()).status === status, 10000);
  };
  // Individual Scores as contestant, class, placing and score, read from its
  // section once it shows `count` rows; back on Placings, the number focused.
  const scores = async (count) => {
    await session.click('nav a[data-page="individual-scores"]');
    await until(`${count} score rows`, async () => (await page(`return document.querySelectorAll('#indiv-scores-body tr').length`)) === count, 10000);
    const list = (await page(`return ${rowsOf('indiv-scores-body')}`)).map((r) => [r[1], r[3], r[4], r[5]].join(' ')).sort();
    await tabTo('placings', 'card-entry-contestant-inp');
    return list;
  };
  await tabTo('placings', 'card-entry-contestant-inp');
  return { session, page, state, typed, key, tabTo, keyCard, scores };
}

// Runs `body` on a Card Entry window (see cardEntryWindow); the window ends
// whatever happens, so the next test gets a driver session of its own.
async function withCardEntryWindow(name, body) {
  const window = await cardEntryWindow(name);
  const { session } = window;
  try {
    await body(window);
    assert.equal(await session.alertText(), null);
    process.kill(session.pid, 'SIGTERM');
    assert.equal(await session.exitCode(), 0);
  } finally {
    try { process.kill(session.pid, 'SIGKILL'); } catch {}
    await session.end();
  }
}

test('Card Entry by keyboard alone: cards saved at once, a wrong entry marked, a stored placing replaced after a yes', async () => {
  const name = 'Paper Window';
  await withCardEntryWindow(name, async ({ session, state, typed, key, keyCard }) => {
    // The number names its contestant and moves on, a whole placing moves on,
    // Enter passes a class that is not on the card, Enter on Save Card saves.
    typed('1011');
    await until('the first class', async () => (await state()).focus === 'card-entry-class-1', 5000);
    assert.equal((await state()).contestantNote, 'Ann, Blue');
    typed('1234');
    await until('the second class', async () => (await state()).focus === 'card-entry-class-2', 5000);
    key('Return');
    await keyCard('', 'The card of contestant 1011, Ann, is saved.');
    let now = await state();
    assert.equal(now.focus, 'card-entry-contestant-inp');
    assert.equal(now.contestant, '');
    assert.deepEqual(now.values, ['', '']);
    assert.deepEqual(now.placings, ['1 1011 1234']);
    // The card log holds it as the organiser's, without an address.
    assert.deepEqual(now.log, ['Organiser placing 1011 1 1234 stored']);
    assert.equal(x11('sqlite3', path.join(desktop, name, 'contest.db'),
      "SELECT address || '|' || contestant || '|' || class_id FROM card_log;"), '|1011|1');

    // A placing that cannot be one is marked beside its input as it is typed
    // and keeps the cursor; corrected, it moves on.
    typed('10121123');
    await until('the mark', async () => (await state()).invalid[0] === 'true', 5000);
    now = await state();
    assert.equal(now.focus, 'card-entry-class-1');
    assert.deepEqual(now.notes, ['Not a placing: the digits 1 to 4 once each, or 0.', '']);
    key('ctrl+a');
    await keyCard('21432134', 'The card of contestant 1012, Bob, is saved.');
    assert.deepEqual((await state()).placings, ['1 1011 1234', '1 1012 2143', '2 1012 2134']);

    // A stored placing that differs stops the card until the organiser says yes.
    assert.equal(await session.answer('p1:save_placing:none\u001f1\u001f1013\u001f4321'), 'p1:');
    await keyCard('101312342134', 'Contestant 1013 already has another placing in class 1. ' +
      'Compare it with the card, then replace it or correct the card.');
    now = await state();
    assert.equal(now.focus, 'replace-card-entry-btn');
    assert.equal(now.replaceShown, true);
    assert.deepEqual(now.values, ['1234', '2134']);
    assert.deepEqual(now.notes, ['Stored: 4321', '']);
    assert.equal(x11('sqlite3', path.join(desktop, name, 'contest.db'),
      'SELECT class_id || placing FROM placings WHERE contestant_no = 1013;'), '14321');
    key('Return');
    await until('the replaced card', async () => (await state()).status === 'The card of contestant 1013, Cy, is saved.', 10000);
    now = await state();
    assert.equal(now.focus, 'card-entry-contestant-inp');
    assert.equal(now.replaceShown, false);
    assert.deepEqual(now.placings, ['1 1011 1234', '1 1012 2143', '1 1013 1234', '2 1012 2134', '2 1013 2134']);
  });
});

test('double keying: three cards keyed twice with one digit differing, scores before and after, then off after a yes', async () => {
  const name = 'Paper Window Twice';
  await withCardEntryWindow(name, async ({ session, page, state, typed, key, tabTo, keyCard, scores }) => {
    const file = path.join(desktop, name, 'contest.db');

    // Double keying on, with the keyboard in the Contest section.
    await tabTo('contest', 'double-entry-inp');
    key('space');
    await until('double keying on', async () => page(`return document.getElementById('card-entry-mode').textContent.startsWith('Double')`), 5000);
    assert.equal(x11('sqlite3', file, 'SELECT double_keying FROM contest;'), '1');
    await tabTo('placings', 'card-entry-contestant-inp');

    const cards = { 1011: '12342134', 1012: '12432143', 1013: '13244321' };
    for (const [number, keys] of Object.entries(cards)) {
      await keyCard(number + keys, `The card of contestant ${number} is keyed once. It counts once it has been keyed a second time.`);
      assert.equal((await state()).focus, 'card-entry-contestant-inp');
    }
    let now = await state();
    assert.deepEqual(now.placings, []);
    assert.deepEqual(now.log, []);
    assert.deepEqual(now.cards, ['1011 keyed once', '1012 keyed once', '1013 keyed once', '1014 ']);
    assert.deepEqual(await scores(0), []);

    // The second keying: two agree, the third has one digit wrong in class 2.
    for (const number of ['1011', '1012']) {
      await keyCard(number + cards[number], `The card of contestant ${number} is verified: two keyings agree, and it counts.`);
    }
    await keyCard('101313244312', 'The keyings of the card of contestant 1013 differ in class 2. ' +
      'Check the paper card and key it once more.');
    now = await state();
    assert.equal(now.focus, 'card-entry-class-1');
    assert.equal(now.contestant, '1013');
    assert.deepEqual(now.values, ['', '']);
    assert.deepEqual(now.notes, ['', 'The keyings differ here: check the paper card.']);
    assert.deepEqual(now.cards, ['1011 verified', '1012 verified', '1013 in dispute', '1014 ']);
    assert.equal(x11('sqlite3', file, 'SELECT COUNT(DISTINCT keying) FROM card_keyings WHERE contestant_no = 1013;'), '2');
    const before = ['1011 1 1234 50', '1011 2 2134 48', '1012 1 1243 47', '1012 2 2143 45'];
    assert.deepEqual(await scores(4), before);

    // Checked against the paper and keyed once more: it agrees with the first.
    key('Tab');
    await until('the first class', async () => (await state()).focus === 'card-entry-class-1', 5000);
    await keyCard('13244321', 'The card of contestant 1013 is verified: two keyings agree, and it counts.');
    now = await state();
    assert.deepEqual(now.cards, ['1011 verified', '1012 verified', '1013 verified', '1014 ']);
    assert.deepEqual(now.log.filter((line) => line.includes(' 1013 ')),
      ['Organiser placing 1013 2 4321 stored', 'Organiser placing 1013 1 1324 stored']);
    const settled = [...before, '1013 1 1324 45', '1013 2 4321 15'];
    assert.deepEqual(await scores(6), settled);
    assert.equal(x11('sqlite3', file, 'SELECT COUNT(*) FROM card_keyings;'), '0');

    // A card keyed once, then double keying off: Enter on Cancel keeps it on;
    // the second time, Turn Off counts the card.
    // Class 2 is not on this card: Enter passes it by.
    typed('10142134');
    await until('the second class', async () => (await state()).focus === 'card-entry-class-2', 5000);
    key('Return');
    await keyCard('', 'The card of contestant 1014 is keyed once. It counts once it has been keyed a second time.');
    await tabTo('contest', 'double-entry-inp');
    key('space');
    const dialogText = () => page(`const d = document.getElementById('double-keying-dialog');
      return d && d.open ? document.getElementById('double-keying-dialog-text').textContent : null;`);
    await until('the question', async () => (await dialogText()) !== null, 5000);
    assert.equal(await dialogText(), 'Turn double keying off? From now on each card counts as soon as it is saved. ' +
      '1 card keyed once will count as keyed.');
    assert.equal((await state()).focus, 'cancel-double-keying-off-btn');
    key('Return');
    await until('the question to close', async () => (await dialogText()) === null, 5000);
    assert.equal(await page(`return document.getElementById('double-entry-inp').checked`), true);
    assert.equal(x11('sqlite3', file, 'SELECT double_keying FROM contest;'), '1');
    key('space');
    await until('the question again', async () => (await dialogText()) !== null, 5000);
    key('shift+Tab');
    await until('Turn Off', async () => (await state()).focus === 'confirm-double-keying-off-btn', 5000);
    key('Return');
    await until('the note', async () => (await page(`return document.getElementById('double-entry-note').textContent`)) ===
      '1 card keyed once now counts.', 10000);
    assert.equal(await page(`return document.getElementById('double-entry-inp').checked`), false);
    assert.equal(x11('sqlite3', file, 'SELECT double_keying FROM contest;'), '0');
    assert.deepEqual(await scores(7), [...settled, '1014 1 2134 48']);
  });
});

// ---- A contest run on paper, in the window's own WebKit, printed through
// the window's own print dialog.

// Senior, teams of three; overall Cy 48 + 42, Ann and Bo 50 + 40 are all 90:
// Cy first on reasons, Ann and Bo tied second.
async function createPaperContest(session, name) {
  await session.js(`const input = document.getElementById('contest-name-inp');
    input.value = arguments[0]; input.dispatchEvent(new Event('input'));`, name);
  await session.click('#create-contest-btn');
  await until('the contest', async () => (await session.js(`return document.getElementById('contest-name').textContent`)) === name);
  const steps = [
    ['save_division', 'none', 'Senior', '3'],
    ['save_team', 'none', '1000', 'North', 'Team', 'Kim'],
    ['save_team', 'none', '1000', 'South', 'Team', 'Lou'],
    ...['Ann', 'Bo', 'Eli'].map((n) => ['call_save_contestant', 'none', '1010', n]),
    ...['Cy', 'Di', 'Flo'].map((n) => ['call_save_contestant', 'none', '1020', n]),
    ['save_class_type', 'none', 'Beef'],
    ['save_class', 'none', '1', 'Heifers', '1234', '253'],
    ...[['1011', '1234', '40'], ['1012', '1234', '40'], ['1013', '4321', '20'], ['1021', '2134', '42'],
      ['1022', '4321', '30'], ['1023', '1243', '10']].map((p) => ['save_placing', 'none', '1', ...p]),
  ];
  for (const [i, [command, ...fields]] of steps.entries()) {
    assert.equal(await session.answer(`w${i}:${command}:${fields.join('\u001f')}`), `w${i}:`, command);
  }
}

// Presses `button` (which chooses what prints; the page's own print() is
// not driven under automation; null prints the section shown), then prints
// as the organiser would: Ctrl+P
// opens the window's print dialog, whose Print to File writes output.pdf in
// the application's folder. Its pages, the file kept as `name`.pdf there and
// its copy and first page as tests/output/window-`name`.pdf and .png.
async function printThroughDialog(session, button, name) {
  if (button) {
    await session.click(button);
    const chosen = button.replace(/^#/, '').replace(/-btn$/, '');
    await until(`${chosen} to be chosen`, async () =>
      (await session.js('return document.body.className')) === chosen, 5000);
  }
  session.focus();
  x11('xdotool', 'key', 'ctrl+p');
  const dialog = await until('the print dialog', () =>
    visibleWindows(session.pid).find((id) => id !== session.mainWindow()), 5000);
  assert.match(x11('xprop', '-id', dialog, 'WM_NAME'), /Print/);
  x11('xdotool', 'windowfocus', '--sync', dialog);
  // The printer list has the focus: choose Print to File and print.
  x11('xdotool', 'sleep', '1', 'key', 'Down', 'sleep', '0.5', 'key', 'Return');
  const output = path.join(session.runDir, 'output.pdf');
  // Whole once its trailer is written.
  await until(`the printed ${name}`, () => fs.existsSync(output) &&
    fs.readFileSync(output).subarray(-16).toString('latin1').includes('%%EOF'), 20000);
  await until('the print dialog to close', () => !visibleWindows(session.pid).includes(dialog), 5000);
  const file = path.join(session.runDir, `${name}.pdf`);
  fs.renameSync(output, file);
  fs.mkdirSync(outputDir, { recursive: true });
  fs.copyFileSync(file, path.join(outputDir, `window-${name}.pdf`));
  execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', '-singlefile', file, path.join(outputDir, `window-${name}`)]);
  return Object.assign(pdfPages(file), { file });
}

// WebKit draws no @page margin box: the page writes the contest's name at
// the top of every printed page itself.
function namesEveryPage(pages, contest) {
  pages.forEach((page, index) => assert.equal(page.text.split('\n').map((line) => line.trim())
    .find((line) => line !== ''), `Contest: ${contest}`, `page ${index + 1} of ${pages.length} names the contest`));
}

// Where each card's number (at its top) and signature (at its bottom) lie,
// page by page; a word that crosses a middle of the sheet fails.
const cardQuarters = (pages) => pages.map((page) => ['Signature', /^10[12]\d$/].map((word) => page.words
  .filter((w) => (typeof word === 'string' ? w.text === word : word.test(w.text)))
  .map((w) => {
    const left = w.x1 <= page.width / 2;
    const top = w.y1 <= page.height / 2;
    assert.ok((left || w.x0 >= page.width / 2) && (top || w.y0 >= page.height / 2), `${w.text} crosses a middle`);
    return (top ? 'top ' : 'bottom ') + (left ? 'left' : 'right');
  }).sort()));
const FOUR_QUARTERS = ['bottom left', 'bottom right', 'top left', 'top right'];
// Six cards: four on the first page, two on the second.
const SIX_CARDS = [[FOUR_QUARTERS, FOUR_QUARTERS], [FOUR_QUARTERS.slice(2), FOUR_QUARTERS.slice(2)]];

const A4 = { width: 595, height: 842 };
const LETTER = { width: 612, height: 792 };
const sizeOf = (page) => ({ width: Math.round(page.width), height: Math.round(page.height) });

test('paper contest: awards with a tie, reasons sheets of a fixed seed, and the printouts on A4', async () => {
  const session = await AppSession.start();
  try {
    await until('the window', () => session.mainWindow(), 10000);
    const name = 'Paper Test';
    await createPaperContest(session, name);
    // Class 1 dealt into 2 rooms with seed 4242, as an earlier print left it.
    execFileSync('sqlite3', [path.join(desktop, name, 'contest.db'),
      'INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (1, 2, 4242);']);
    await session.click('nav a[data-page="reports"]');
    const shown = () => session.js(`return Array.from(document.querySelectorAll('#awards .awards-division table'),
      (t) => [t.caption.textContent, ...Array.from(t.tBodies[0].rows, (tr) => Array.from(tr.cells, (c) => c.textContent))])`);
    const awards = await until('the awards', async () => { const a = await shown(); return a.length === 3 && a; }, 10000);
    const tie = 'tie broken on reasons';
    assert.deepEqual(awards[2], ['Senior: Individual Overall', ['6', 'Eli', 'North', '35', ''], ['5', 'Di', 'South', '45', ''],
      ['4', 'Flo', 'South', '57', ''], ['T-2', 'Ann', 'North', '90', tie], ['T-2', 'Bo', 'North', '90', tie],
      ['1', 'Cy', 'South', '90', tie]]);
    assert.deepEqual(awards.map((a) => a[0]), ['Senior: Individual Reasons', 'Senior: Team Overall', 'Senior: Individual Overall']);

    // Seed 4242 shuffles 1011..1023 to 1013 1011 1022 1023 1021 1012, dealt
    // in turn into the two rooms.
    await session.js(`const select = document.getElementById('reasons-class-inp');
      select.value = '1'; select.dispatchEvent(new Event('change'));`);
    const sheets = () => session.js(`return Array.from(document.querySelectorAll('#reasons-sheets .reasons-sheet'), (sheet) =>
      [sheet.querySelector('.reasons-sheet-heading').textContent,
       ...Array.from(sheet.querySelectorAll('tbody tr'), (tr) => tr.cells[0].textContent + ' ' + tr.cells[1].textContent + ' ' + tr.cells[2].textContent)])`);
    const fixed = [['Room 1 of 2Seed 4242Judge:', '1 1013 Eli', '2 1022 Di', '3 1021 Cy'],
      ['Room 2 of 2Seed 4242Judge:', '1 1011 Ann', '2 1023 Flo', '3 1012 Bo']];
    assert.deepEqual(await until('the reasons sheets', async () => { const s = await sheets(); return s.length === 2 && s; }), fixed);

    const printedSheets = await printThroughDialog(session, '#print-reasons-sheets-btn', 'reasons-sheets-a4');
    assert.deepEqual(await sheets(), fixed, 'printing keeps the seed');
    assert.equal(printedSheets.length, 2, 'a sheet a room');
    assert.deepEqual(sizeOf(printedSheets[0]), A4);
    assert.match(printedSheets[0].text, /Room 1 of 2\s+Seed 4242[\s\S]*1\s+1013\s+Eli[\s\S]*2\s+1022\s+Di[\s\S]*3\s+1021\s+Cy/);
    assert.match(printedSheets[1].text, /Room 2 of 2\s+Seed 4242[\s\S]*1\s+1011\s+Ann[\s\S]*2\s+1023\s+Flo[\s\S]*3\s+1012\s+Bo/);
    namesEveryPage(printedSheets, name);

    const cards = await printThroughDialog(session, '#print-judging-cards-btn', 'judging-cards-a4');
    assert.equal(cards.length, 2, 'six cards, four to a page');
    assert.deepEqual(sizeOf(cards[0]), A4);
    assert.deepEqual(cardQuarters(cards), SIX_CARDS);
    assert.deepEqual([1, 2].map((page) => inkOnMiddles(cards.file, page)), Array(2).fill({ column: 0, row: 0 }),
      'nothing drawn where the pages are cut into quarters');

    const printedAwards = await printThroughDialog(session, '#print-awards-btn', 'awards-a4');
    assert.equal(printedAwards.length, 2, 'the winners, then the division');
    assert.match(printedAwards[0].text, /Winners/);
    assert.doesNotMatch(printedAwards[0].text, /T-2/);
    assert.match(printedAwards[1].text,
      /Individual Overall[\s\S]*6\s+Eli[\s\S]*5\s+Di[\s\S]*4\s+Flo[\s\S]*T-2\s+Ann[\s\S]*tie broken on reasons[\s\S]*T-2\s+Bo[\s\S]*1\s+Cy/);
    namesEveryPage(printedAwards, name);
  } finally {
    process.kill(session.pid, 'SIGTERM');
    await session.exitCode();
    await session.end();
  }
});

// Where the paper is Letter (the print dialog takes its default paper from
// the locale's LC_PAPER, here en_US built into the suite's own folder).
test('paper contest on Letter: the cards within their quarters, the sheets and the awards whole', async () => {
  const locales = path.join(root, 'locale');
  fs.mkdirSync(locales, { recursive: true });
  execFileSync('localedef', ['-i', 'en_US', '-f', 'UTF-8', path.join(locales, 'en_US.UTF-8')]);
  const session = await AppSession.start({ LC_PAPER: 'en_US.UTF-8', LOCPATH: `${locales}:/usr/lib/locale` });
  try {
    await until('the window', () => session.mainWindow(), 10000);
    const name = 'Letter Test';
    await createPaperContest(session, name);
    execFileSync('sqlite3', [path.join(desktop, name, 'contest.db'),
      'INSERT INTO reasons_rooms (class_id, rooms, seed) VALUES (1, 3, 4242);']);
    await session.click('nav a[data-page="reports"]');
    await until('the awards', async () => (await session.js(`return document.querySelectorAll('#awards table').length`)) === 4, 10000);
    await session.js(`const select = document.getElementById('reasons-class-inp');
      select.value = '1'; select.dispatchEvent(new Event('change'));`);
    await until('the reasons sheets', async () => (await session.js(`return document.querySelectorAll('.reasons-sheet').length`)) === 3);

    const cards = await printThroughDialog(session, '#print-judging-cards-btn', 'judging-cards-letter');
    assert.equal(cards.length, 2);
    assert.deepEqual(sizeOf(cards[0]), LETTER);
    assert.deepEqual(cardQuarters(cards), SIX_CARDS);
    assert.deepEqual([1, 2].map((page) => inkOnMiddles(cards.file, page)), Array(2).fill({ column: 0, row: 0 }),
      'nothing drawn where the pages are cut into quarters');
    const printedSheets = await printThroughDialog(session, '#print-reasons-sheets-btn', 'reasons-sheets-letter');
    assert.equal(printedSheets.length, 3, 'a sheet a room');
    assert.deepEqual(sizeOf(printedSheets[2]), LETTER);
    assert.match(printedSheets[2].text, /Room 3 of 3\s+Seed 4242[\s\S]*1\s+1022\s+Di[\s\S]*2\s+1012\s+Bo/);
    namesEveryPage(printedSheets, name);
    const printedAwards = await printThroughDialog(session, '#print-awards-btn', 'awards-letter');
    assert.equal(printedAwards.length, 2);
    assert.deepEqual(sizeOf(printedAwards[1]), LETTER);
    namesEveryPage(printedAwards, name);

    // A section printed as it stands: Individual Scores of 14 classes, 84
    // rows, more than a Letter page holds, each page named and headed.
    const steps = [];
    for (let k = 2; k <= 14; k += 1) {
      steps.push(['save_class', 'none', '1', `Class ${k}`, '1234', '253']);
      for (const number of ['1011', '1012', '1013', '1021', '1022', '1023']) steps.push(['save_placing', 'none', String(k), number, '2143', '30']);
    }
    for (const [i, [command, ...fields]] of steps.entries()) {
      assert.equal(await session.answer(`l${i}:${command}:${fields.join('\u001f')}`), `l${i}:`, command);
    }
    await session.click('nav a[data-page="individual-scores"]');
    await until('the scores', async () => (await session.js(
      `return document.querySelectorAll('#indiv-scores-table tbody tr').length`)) === 84, 10000);
    const scores = await printThroughDialog(session, null, 'individual-scores-letter');
    assert.ok(scores.length >= 2, `${scores.length} pages`);
    namesEveryPage(scores, name);
    scores.forEach((page, index) => assert.equal(page.text.split('Total Score').length, 2, `page ${index + 1} has the header`));
    const printedRows = scores.flatMap((page) => page.text.split('\n').filter((line) => /\d/.test(line)));
    assert.equal(printedRows.length, 84, 'every row once');
    assert.equal(await session.js(`return document.querySelectorAll('.print-page, .print-contest, .print-replaced').length`), 0,
      'the page as before once printed');
  } finally {
    process.kill(session.pid, 'SIGTERM');
    await session.exitCode();
    await session.end();
  }
});
