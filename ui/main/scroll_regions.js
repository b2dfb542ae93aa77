// ---- Scrolling boxes: a box whose table is taller or wider than the box
// is a Tab stop, so that the arrow keys can scroll it; one that shows its
// whole table is not. Checked whenever the box or its table changes size.
const SCROLLING_BOXES = ".table-container, #placings-grid";
const scrollStops = new ResizeObserver((records) => {
  for (const record of records) {
    const box = record.target.closest(SCROLLING_BOXES);
    const scrolls = box.scrollHeight > box.clientHeight || box.scrollWidth > box.clientWidth;
    box.tabIndex = scrolls ? 0 : -1;
  }
});
document.querySelectorAll(SCROLLING_BOXES).forEach((box) => {
  scrollStops.observe(box);
  if (box.firstElementChild) scrollStops.observe(box.firstElementChild);
});
