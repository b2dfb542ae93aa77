// node bench/profile_actions.mjs [part of an action's name ...]: what the
// long frames of the organiser's actions on the largest contest are made of,
// in Chromium. Every action of bench/actions_bench.mjs runs in its order;
// for each one named (all without a name), Chromium's trace is taken and
// each task over 30 ms is shown with the time of the events within it
// (style, layout, paint, a script's function), or with CPU=1 the page's
// JavaScript by function, self and total time. A tool for finding what to
// cut, not a figure for bench/README.md: tracing slows the page.
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, openPage } from '../tests/browser/host_bridge.mjs';
import { largestContestPayloads, postAllSource, refusals } from '../tests/browser/largest_contest.mjs';
import { sourceDir } from '../tests/contest_day/window_session.mjs';
import { probeSource } from './frame_probe.mjs';
import { actions, OPEN, CONTEST } from './actions_list.mjs';

if (!process.env.RINGTALLY_HOST) process.env.RINGTALLY_HOST = path.join(sourceDir, 'build/ringtally-host');
const wanted = process.argv.slice(2);
const browser = await launchBrowser();
const viewport = { width: 1040, height: 700 };
const builder = await openPage(browser, { viewport });
const desktop = builder.desktop;
await builder.page.fill('#contest-name-inp', CONTEST);
await builder.page.click('#create-contest-btn');
await builder.settle();
const replies = await builder.page.evaluate(`(${postAllSource})(${JSON.stringify(largestContestPayloads())})`);
if (refusals(replies).length) throw new Error('refused');
await builder.close();
const file = path.join(desktop, CONTEST, 'contest.db');
const s = await openPage(browser, { viewport, hostArgs: ['--desktop', desktop, '--open-file', file] });
s.page.setDefaultTimeout(120000);
await s.settle();
const cdp = await s.page.context().newCDPSession(s.page);
const probe = (step) => s.page.evaluate(([source, action, finished]) =>
  new Promise((resolve) => (0, eval)(source)(action, finished, resolve)), [probeSource, step.action, step.finished]);

async function traced(step) {
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline,v8.execute,blink', transferMode: 'ReportEvents' });
  const result = await probe(step);
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.end');
  await done;
  cdp.removeAllListeners('Tracing.dataCollected');
  return { result, events };
}

function summarise(name, { result, events }) {
  console.log(`\n== ${name}: longest frame ${result.longestFrame.toFixed(0)} ms, long task ${result.longTask?.toFixed(0)} ms, complete ${result.complete.toFixed(0)}`);
  const main = events.filter((e) => e.ph === 'X' && e.name === 'RunTask' && e.dur > 30000);
  for (const task of main.sort((a, b) => a.ts - b.ts)) {
    const inside = events.filter((e) => e.ph === 'X' && e.tid === task.tid && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur && e !== task);
    const sums = new Map();
    for (const e of inside) {
      let key = e.name;
      if (e.name === 'FunctionCall' || e.name === 'EvaluateScript') {
        const d = e.args?.data || {};
        key += ` ${d.functionName || ''}@${(d.url || '').split('/').pop()}:${d.lineNumber ?? ''}`;
      }
      if (e.name === 'TimerFire' || e.name === 'EventDispatch') key += ` ${e.args?.data?.type || ''}`;
      sums.set(key, (sums.get(key) || 0) + e.dur);
    }
    const top = [...sums].sort((a, b) => b[1] - a[1]).slice(0, 14);
    console.log(`  task ${(task.dur / 1000).toFixed(1)} ms:`);
    for (const [k, v] of top) console.log(`    ${(v / 1000).toFixed(1).padStart(7)} ${k}`);
  }
}

// The page's JavaScript by function: self and total time over the action.
async function profiled(step) {
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const result = await probe(step);
  const { profile } = await cdp.send('Profiler.stop');
  console.log(`\n== ${step.name} (cpu): longest frame ${result.longestFrame.toFixed(0)} ms`);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const selfOf = new Map();
  profile.samples.forEach((id, i) => selfOf.set(id, (selfOf.get(id) || 0) + (profile.timeDeltas[i] || 0)));
  const label = (n) => `${n.callFrame.functionName || '(anon)'}:${n.callFrame.lineNumber + 1}`;
  const self = new Map();
  const total = new Map();
  for (const [id, t] of selfOf) {
    const n = byId.get(id);
    self.set(label(n), (self.get(label(n)) || 0) + t);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const l = label(byId.get(at));
      if (seen.has(l)) continue;
      seen.add(l);
      total.set(l, (total.get(l) || 0) + t);
    }
  }
  const show = (m, title) => {
    console.log('  ' + title);
    for (const [k, v] of [...m].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`    ${(v / 1000).toFixed(1).padStart(7)} ${k}`);
  };
  show(self, 'self');
  show(total, 'total');
}

const all = [OPEN, ...actions()];
for (const step of all) {
  const pick = wanted.length === 0 || wanted.some((w) => step.name.includes(w));
  if (!pick || step.unreported) { await probe(step); continue; }
  if (process.env.CPU) await profiled(step); else summarise(step.name, await traced(step));
}
await s.close();
await browser.close();
fs.rmSync(desktop, { recursive: true, force: true });
