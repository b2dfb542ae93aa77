// ---- Scrolling boxes: a box whose table is taller or wider than the box
// is a Tab stop, so that the arrow keys can scroll it; one that shows its
// whole table is not. Checked whenever the box or its table changes size.
const SCROLLING_BOXES = ".table-container, #placings-grid";
// A box whose table is not laid out yet (content-visibility: auto, away from
// the screen) is taken to scroll when its table has rows, so that Tab still
// stops there; it is checked again once the table is laid out.
// A box in a section not shown keeps what it was.
const notLaidOut = (table) => table.checkVisibility && !table.checkVisibility({ contentVisibilityAuto: true });
const scrollStops = new ResizeObserver((records) => {
  for (const record of records) {
    const box = record.target.closest(SCROLLING_BOXES);
    if (box.checkVisibility && !box.checkVisibility()) continue;
    const table = box.firstElementChild;
    const scrolls = table && notLaidOut(table) ? table.querySelector("tbody tr") !== null
      : box.scrollHeight > box.clientHeight || box.scrollWidth > box.clientWidth;
    box.tabIndex = scrolls ? 0 : -1;
  }
});
document.querySelectorAll(SCROLLING_BOXES).forEach((box) => {
  scrollStops.observe(box);
  if (box.firstElementChild) scrollStops.observe(box.firstElementChild);
});
