// The display and browser that a Wine suite's tests share: Xvfb for the
// Windows programs' windows, Debian's chromium for their served page, and no
// Wine session left over from another suite, before the first test or after
// the last.
import { after, before } from 'node:test';
import { launchBrowser } from '../browser/host_bridge.mjs';
import { startXvfb } from '../window/display.mjs';
import { endWineSession } from './wine.mjs';

// Registers the suite's before and after hooks; `session.xvfb` and
// `session.browser` are there once the first test runs. `cleanUp` runs
// first at the end (settings a suite changed in the Wine prefix).
export function useWineDisplay({ browser = true, cleanUp } = {}) {
  const session = { xvfb: undefined, browser: undefined };
  before(async () => {
    endWineSession();
    session.xvfb = await startXvfb();
    if (browser) session.browser = await launchBrowser();
  });
  after(async () => {
    cleanUp?.();
    endWineSession();
    await session.browser?.close();
    session.xvfb?.child.kill();
  });
  return session;
}
