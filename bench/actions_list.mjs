// The organiser's actions that the benchmarks time on the largest contest
// (bench/actions_bench.mjs) and trace (bench/profile_actions.mjs): each a
// name, an `action` (the text of a function the page runs) and a
// `finished` (the text of a function that says the page shows its outcome).
import { PLACINGS } from '../tests/browser/largest_contest.mjs';

export const CONTEST = 'Bench';

// Page-side texts: `action` does what the organiser does, `finished` says
// when the page shows its outcome (the probe also waits for every reply and
// for nothing to be aria-busy).
const click = (selector) => `() => document.querySelector(${JSON.stringify(selector)}).click()`;
const nav = (page) => click(`nav a[data-page="${page}"]`);
const always = '() => true';
// Rows of the table whose body is `body`, over all its bodies (a long table
// keeps its later rows in bodies of their own).
const rowsOf = (body, n) =>
  `document.getElementById('${body}').parentNode.querySelectorAll(':scope > tbody > tr').length === ${n}`;

// Each action first marks what it waits for, so that what an earlier action
// left in the page is never taken for its outcome.
const watchRebuilt = (id) => `window.__rebuilt = false;
  new MutationObserver((list, observer) => { window.__rebuilt = true; observer.disconnect(); })
    .observe(document.getElementById('${id}'), { childList: true });`;

const SHOWN = ['contest', 'divisions', 'teams', 'contestants', 'class-types', 'classes', 'wifi', 'placings', 'about'];
const SCORE_COLUMNS = ['Contestant', 'No.', 'Class', 'Class No.', 'Placing', 'Placing Score', 'Reasons Score', 'Total Score'];

function sortAction(column, direction) {
  const th = `#indiv-scores-table thead th:nth-child(${column})`;
  return {
    action: `() => document.querySelector('${th}').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))`,
    finished: `() => document.querySelector('${th}').getAttribute('data-sorted-direction') === '${direction}' &&
      ${rowsOf('indiv-scores-body', PLACINGS)}`,
  };
}

// A save of the second row's entry, unchanged: the section refreshes its
// tables and resets its form (the hidden number back to "none"). Not on
// Contestants: at 12 contestants the host refuses every contestant save,
// renames too, so the largest contest has none to time.
const SAVES = [
  ['divisions', 'divisions-body', 'division-number-inp', 'save-division-btn'],
  ['teams', 'teams-body', 'team-number-inp', 'save-team-btn'],
  ['class-types', 'class-types-body', 'class-type-number-inp', 'save-class-type-btn'],
  ['classes', 'classes-body', 'class-number-inp', 'save-class-btn'],
  ['placings', 'placings-body', 'placing-number-inp', 'save-placing-btn'],
];

export function actions() {
  const list = [];
  for (const page of SHOWN) list.push({ name: `show ${page}`, action: nav(page), finished: always });
  list.push({
    name: 'Individual Scores',
    action: `() => { ${watchRebuilt('indiv-scores-body')} document.querySelector('nav a[data-page="individual-scores"]').click(); }`,
    finished: `() => window.__rebuilt && ${rowsOf('indiv-scores-body', PLACINGS)}`,
  });
  SCORE_COLUMNS.forEach((name, i) => list.push({ name: `sort ${name}`, ...sortAction(i + 1, 'ascending') }));
  list.push({ name: 'sort Total Score again', ...sortAction(8, 'descending') });
  // (This contest's teams are too small for team rankings: the team block
  // stays empty.)
  list.push({
    name: 'Rankings',
    action: `() => { ${watchRebuilt('indiv-rankings')} document.querySelector('nav a[data-page="rankings"]').click(); }`,
    finished: `() => window.__rebuilt && document.querySelectorAll('#indiv-rankings table').length > 0`,
  });
  list.push({
    name: 'Reports',
    action: `() => { ${watchRebuilt('class-keys')} document.querySelector('nav a[data-page="reports"]').click(); }`,
    finished: `() => window.__rebuilt && document.querySelectorAll('#class-keys .class-key').length === 200 &&
      document.querySelectorAll('#score-sheets .score-sheet').length === 12`,
  });
  list.push({
    name: 'Export CSV',
    action: `() => { document.getElementById('export-results-path').textContent = '';
      document.getElementById('export-results-btn').click(); }`,
    finished: `() => document.getElementById('export-results-path').textContent !== ''`,
  });
  for (const [page, body, number, save] of SAVES) {
    list.push({ name: `show ${page} for a save`, action: nav(page), finished: always, unreported: true });
    list.push({
      name: `save on ${page}`,
      // The row may load its entry after a reply (a section whose form
      // needs its lists first): the save waits for the entry's number.
      action: `() => { window.__saved = false;
        document.querySelector('#${body} tr:nth-child(2)').click();
        const save = () => {
          if (document.getElementById('${number}').value === 'none') return setTimeout(save, 0);
          document.getElementById('${save}').click();
          window.__saved = true;
        };
        save(); }`,
      finished: `() => window.__saved && document.getElementById('${number}').value === 'none'`,
    });
  }
  return list;
}

export const OPEN = {
  name: 'open the contest',
  action: click('#open-contest-btn'),
  finished: `() => document.getElementById('contest-name').textContent === '${CONTEST}' &&
    ${rowsOf('placings-body', PLACINGS)} && ${rowsOf('placing-counts-body', 12)} &&
    ${rowsOf('classes-body', 200)} && ${rowsOf('placings-grid-body', 12)}`,
};

