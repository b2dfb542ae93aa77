// The window as Win32 sees it, read by window_probe.exe in the same Wine
// session (see tests/windows/window_probe.cpp), and the window's picture
// as the X server shows it.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir, wine64, wineEnv } from './wine.mjs';

// The probe's one JSON line; null when it found nothing.
export function probe(display, args, timeoutMs = 60000) {
  const run = spawnSync(wine64(), [path.join(buildDir(), 'window_probe.exe'), ...args],
    { env: wineEnv({ DISPLAY: display }), encoding: 'utf8', timeout: timeoutMs });
  const line = (run.stdout || '').split('\n').find((text) => text.startsWith('{'));
  if (run.status !== 0 || !line) return null;
  return JSON.parse(line);
}

// The launcher window's controls' texts, in the order they were made.
export const textsOf = (window) => window.controls.map((control) => control.text);

export function control(window, text) {
  const found = window.controls.find((c) => c.text === text);
  if (!found) throw new Error(`no control "${text}" among ${JSON.stringify(textsOf(window))}`);
  return found;
}

// Sets a value in the Wine prefix's registry (a string unless `type` says
// otherwise); `undefined` deletes it.
export function setRegistry(key, name, value, type = 'REG_SZ') {
  const args = value === undefined
    ? ['reg', 'delete', key, '/v', name, '/f']
    : ['reg', 'add', key, '/v', name, '/t', type, '/d', String(value), '/f'];
  spawnSync(wine64(), args, { env: wineEnv(), timeout: 30000 });
}

function pipeline(commands, output) {
  return new Promise((resolve, reject) => {
    const out = fs.openSync(output, 'w');
    const children = [];
    let input = 'ignore';
    commands.forEach(([tool, args, env], i) => {
      const last = i === commands.length - 1;
      const child = spawn(tool, args, { env: { ...process.env, ...env }, stdio: [input, last ? out : 'pipe', 'ignore'] });
      children.push(child);
      input = child.stdout;
    });
    const timer = setTimeout(() => children.forEach((c) => c.kill('SIGKILL')), 30000);
    children.at(-1).on('exit', (code) => {
      clearTimeout(timer);
      fs.closeSync(out);
      if (code === 0) resolve(output);
      else reject(new Error(`${commands.map((c) => c[0]).join(' | ')} failed (${code})`));
    });
  });
}

// A PNG of the part of the X screen at `box` ([left, top, width, height]):
// xwd's dump of the root window, cut and converted with netpbm.
export function screenshot(display, box, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const [left, top, width, height] = box;
  return pipeline([
    ['xwd', ['-root', '-silent'], { DISPLAY: display }],
    ['xwdtopnm', []],
    ['pamcut', ['-left', String(left), '-top', String(top), '-width', String(width), '-height', String(height)]],
    ['pnmtopng', []],
  ], file);
}
