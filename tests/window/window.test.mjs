// The desktop window under Xvfb, driven through WebKitWebDriver with plain
// W3C WebDriver requests, plus xdotool for what only the window itself
// handles (shortcuts, dialogs). Needs: Xvfb, WebKitWebDriver, xdotool,
// x11-utils, sqlite3, and the built `ringtally` (RINGTALLY_APP).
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
import { freePort, sleep, startXvfb, until } from './display.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const app = process.env.RINGTALLY_APP ?? path.join(source, 'build/ringtally');
const outputDir = path.join(source, 'tests/output');
// The main page as the build assembles it, the one the window embeds.
const uiDir = process.env.RINGTALLY_UI_DIR ?? path.join(source, 'build/ui');
const CARD_PORT = 56780;

let root, home, desktop, display, xvfb, driver, driverUrl;
let env;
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

  static async start() {
    const n = ++AppSession.count;
    const runDir = path.join(root, `run-${n}`);
    fs.mkdirSync(runDir);
    const launcher = path.join(runDir, 'launch.sh');
    fs.writeFileSync(launcher, `#!/bin/sh
"${app}" "$@" &
echo $! > "${runDir}/pid"
wait $!
echo $? > "${runDir}/exit"
`, { mode: 0o755 });
    const created = await webdriver('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: launcher, args: ['--automation'] } } },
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
  const child = spawn(app, [], { env, stdio: 'ignore' });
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
  const child = spawn(app, [], { env, stdio: 'ignore' });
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
  const child = spawn(app, [], { env, stdio: 'ignore' });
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
  // A stand-in file manager: the desktop's default handler for folders,
  // which records the folder it was asked to show.
  const opened = path.join(root, 'opened-folder');
  const recorder = path.join(root, 'record-folder.sh');
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s' "$1" > "${opened}.part" && mv "${opened}.part" "${opened}"\n`, { mode: 0o755 });
  const applications = path.join(home, '.local/share/applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(path.join(applications, 'ringtally-test-folders.desktop'),
    `[Desktop Entry]\nType=Application\nName=Folder Recorder\nExec=${recorder} %f\nMimeType=inode/directory;\nNoDisplay=true\n`);
  fs.mkdirSync(path.join(home, '.config'), { recursive: true });
  fs.writeFileSync(path.join(home, '.config/mimeapps.list'),
    '[Default Applications]\ninode/directory=ringtally-test-folders.desktop\n');

  assert.equal(await main.call('r1:open_results_folder:'),
    'r1:ERROR:There are no exported results yet. Click Export CSV first.');
  const results = path.join(desktop, 'Window Test', 'Results');
  assert.equal(await main.call('r2:export_results:'), `r2:${results}`);
  assert.ok(fs.existsSync(path.join(results, 'score-sheets.csv')));
  assert.equal(await main.call('r3:open_results_folder:'), `r3:${results}`);
  await until('the folder handler to run', () => fs.existsSync(opened), 10000);
  assert.equal(fs.readFileSync(opened, 'utf8'), results);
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

test('screenshot of the window', async () => {
  await main.jsAsync(`const done = arguments[0];
    requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  const png = Buffer.from(await webdriver('GET', `/session/${main.id}/screenshot`), 'base64');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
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
