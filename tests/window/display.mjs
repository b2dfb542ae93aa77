// What every test of the real window needs first: waiting, a free port, an
// Xvfb display of its own, and a picture of a window on it.
import { execFileSync, spawn } from 'node:child_process';
import net from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` until it gives a truthy value, which it returns.
export async function until(what, check, timeoutMs = 10000, stepMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and tells us its number.
export function startXvfb(extraArgs = []) {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', ...extraArgs],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ child, display: `:${text.trim()}` });
    });
    child.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

// The X window `id` on the display of `env` as the server holds it: PNG
// bytes, and a pixel's [r, g, b] from its top left. (Taken from the X
// server, since WebKit's automation screenshot can wait for ever on a view
// that draws without compositing.)
export function captureWindow(env, id) {
  const run = (tool, args, input) => execFileSync(tool, args,
    { env, input, timeout: 10000, maxBuffer: 64 << 20, stdio: ['pipe', 'pipe', 'ignore'] });
  const pnm = run('xwdtopnm', [], run('xwd', ['-id', String(id)]));
  const [width, height, maxval] = pnm.toString('latin1', 0, 40).split(/\s+/).slice(1, 4).map(Number);
  const header = pnm.length - width * height * 3 * (maxval > 255 ? 2 : 1);
  const at = (x, y) => header + (y * width + x) * 3;
  return { png: run('pnmtopng', [], pnm), width, height, pixel: (x, y) => Array.from(pnm.subarray(at(x, y), at(x, y) + 3)) };
}
