// The largest contest the limits allow, as the page messages that build it
// (the same layout as scoring_bench.cpp): 9 divisions of one team each, 12
// contestants, 4 class types, 200 classes with official placings and cuts,
// and every contestant placing every class with a reasons score: 2400
// placings (cuts from 111 up, which the host accepts). Shared by the
// browser tests that need a big contest and by the page benchmarks.
export const DIVISIONS = 9, CONTESTANTS = 12, CLASS_TYPES = 4, CLASSES = 200;
export const PLACINGS = CONTESTANTS * CLASSES;

const SEP = '\u001f';
const ORDERS = [1234, 3142, 4123, 2413, 1324, 4321];

// "command:argument" payloads, in an order the store accepts; ids and
// numbers are those a fresh contest hands out.
export function largestContestPayloads() {
  const out = [];
  for (let d = 1; d <= DIVISIONS; d += 1) {
    // The page offers team sizes 3 to 5; these teams have one or two members.
    out.push(`save_division:none${SEP}Division ${d}${SEP}3`);
    out.push(`save_team:none${SEP}${d * 1000}${SEP}Team ${d}${SEP}Team${SEP}Coach ${d}`);
  }
  const numbers = [];
  for (let c = 0; c < CONTESTANTS; c += 1) {
    const team = (c % DIVISIONS + 1) * 1000 + 10;
    out.push(`call_save_contestant:none${SEP}${team}${SEP}Contestant ${c + 1}`);
    numbers.push(team + 1 + Math.floor(c / DIVISIONS));
  }
  for (let t = 1; t <= CLASS_TYPES; t += 1) out.push(`save_class_type:none${SEP}Type ${t}`);
  for (let k = 0; k < CLASSES; k += 1) {
    out.push(`save_class:none${SEP}${k % CLASS_TYPES + 1}${SEP}Class ${k + 1}${SEP}${ORDERS[k % 6]}${SEP}${111 + (k * 37) % 889}`);
  }
  for (let k = 0; k < CLASSES; k += 1) {
    for (let c = 0; c < CONTESTANTS; c += 1) {
      out.push(`save_placing:none${SEP}${k + 1}${SEP}${numbers[c]}${SEP}${ORDERS[(k + c) % 6]}${SEP}${(k * 7 + c * 11) % 51}`);
    }
  }
  return out;
}

// Page script (a function's source): posts every payload under its own
// reply ids (the page ignores replies it did not ask for) and resolves with
// the replies once all have come back.
export const postAllSource = `(payloads) => new Promise((resolve) => {
  const replies = [];
  const listener = (event) => {
    if (!String(event.data).startsWith('bench')) return;
    replies.push(String(event.data));
    if (replies.length === payloads.length) {
      window.chrome.webview.removeEventListener('message', listener);
      resolve(replies);
    }
  };
  window.chrome.webview.addEventListener('message', listener);
  payloads.forEach((p, i) => window.chrome.webview.postMessage('bench' + i + ':' + p));
})`;

// The replies that refused a payload (empty when the whole contest went in).
export const refusals = (replies) => replies.filter((r) => r.includes(':ERROR:'));

// Page script: true once no table or section of the page is still being
// filled (a long one goes in over several tasks, marked aria-busy).
export const pageIsFilled = () => document.querySelector('[aria-busy="true"]') === null;

// Creates the contest `name` in a page wired to a real host (host_bridge's
// openPage) and fills it with the largest contest; fails on any refusal.
// The page is then loaded again, and so fills its tables as an open does.
export async function buildLargestContest(session, name = 'Largest') {
  await session.page.fill('#contest-name-inp', name);
  await session.page.click('#create-contest-btn');
  await session.settle();
  const replies = await session.page.evaluate(`(${postAllSource})(${JSON.stringify(largestContestPayloads())})`);
  const refused = refusals(replies);
  if (refused.length) throw new Error(`the largest contest was refused: ${refused.slice(0, 3).join(' | ')}`);
  await session.settle(60000);
  await session.page.reload();
  await session.settle(60000);
  await session.page.waitForFunction(pageIsFilled);
}

