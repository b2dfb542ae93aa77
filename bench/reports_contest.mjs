// The in-page timing of a Reports click and of Export CSV, shared by both
// browsers; the largest contest itself comes from the browser tests.
export {
  CLASSES, CLASS_TYPES, CONTESTANTS, DIVISIONS, largestContestPayloads, postAllSource,
} from '../tests/browser/largest_contest.mjs';

// Page script: empties the Reports section, clicks its link, and resolves
// with the milliseconds until `sheets` score sheets and `keys` class keys
// are in the page and a frame with them has been painted: { total, data,
// built }, the last two when the host's replies were in and when the page
// had built the section (the page's own marks).
export const timeReportsClickSource = `(sheets, keys) => new Promise((resolve) => {
  const sheetBox = document.getElementById('score-sheets');
  const keyBox = document.getElementById('class-keys');
  sheetBox.replaceChildren();
  keyBox.replaceChildren();
  performance.clearMarks();
  const start = performance.now();
  const done = () => sheetBox.querySelectorAll('.score-sheet').length === sheets &&
    keyBox.querySelectorAll('.class-key').length === keys;
  const observer = new MutationObserver(() => {
    if (!done()) return;
    observer.disconnect();
    // The frame that shows them is painted before a task queued from its
    // animation callback runs.
    requestAnimationFrame(() => setTimeout(() => {
      const mark = (name) => performance.getEntriesByName(name).pop().startTime - start;
      resolve({ total: performance.now() - start, data: mark('reports-data'), built: mark('reports-built') });
    }, 0));
  });
  observer.observe(sheetBox, { childList: true });
  observer.observe(keyBox, { childList: true });
  document.querySelector('nav a[data-page="reports"]').click();
})`;

// Page script: clicks Export CSV and resolves with the milliseconds until
// the page shows where the files went.
export const timeExportSource = `() => new Promise((resolve) => {
  const shown = document.getElementById('export-results-path');
  shown.textContent = '';
  const start = performance.now();
  const observer = new MutationObserver(() => {
    if (shown.textContent === '') return;
    observer.disconnect();
    resolve(performance.now() - start);
  });
  observer.observe(shown, { childList: true, characterData: true, subtree: true });
  document.getElementById('export-results-btn').click();
})`;

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
