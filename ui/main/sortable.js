// ---- Click-to-sort for every table marked data-sortable. All state but the
// column types lives in attributes, so a refilled table is simply bound again.
// A header sorts on the pointer's press; its text is a button, so that the
// keyboard (Enter, Space) sorts too, and aria-sort tells the order.
const NUMERIC = /^-?[£$¤]?(?=[0-9,.]*[0-9])[0-9,.]+%?$/;
const WHITE_SPACE = /\s+/g;
// The page's locale, as localeCompare uses it, made once rather than for
// each comparison of a sort.
const collator = new Intl.Collator();

const Sortable = {
  types: [
    {
      name: "numeric",
      defaultSortDirection: "ascending",
      match: (text) => NUMERIC.test(text),
      key: (text) => {
        const n = parseFloat(text.replace(/[^0-9.\-]/g, ""));
        return Number.isNaN(n) ? -Infinity : n;
      },
      compare: (a, b) => a - b
    },
    {
      name: "date",
      defaultSortDirection: "ascending",
      match: (text) => !Number.isNaN(Date.parse(text)),
      key: (text) => {
        const t = Date.parse(text);
        return Number.isNaN(t) ? 0 : t;
      },
      compare: (a, b) => a - b
    },
    {
      name: "alpha",
      defaultSortDirection: "ascending",
      match: () => true,
      key: (text) => text,
      compare: collator.compare
    }
  ],

  init(options) {
    const selector = (options && options.selector) || "table[data-sortable]";
    return Array.from(document.querySelectorAll(selector), (table) => this.initTable(table));
  },

  reinitialize(target) {
    let tables;
    if (target === undefined || target === null) {
      tables = document.querySelectorAll("table[data-sortable]");
    } else if (typeof target === "string") {
      tables = document.querySelectorAll(target);
    } else {
      tables = [target];
    }
    return Array.from(tables, (table) => {
      table.removeAttribute("data-sortable-initialized");
      table.querySelectorAll("th").forEach((th) => {
        th.removeAttribute("data-sorted");
        th.removeAttribute("data-sorted-direction");
        th.removeAttribute("aria-sort");
      });
      return this.initTable(table);
    });
  },

  initTable(table) {
    if (!table.tHead || table.tHead.rows.length === 0) return undefined;
    if (table.getAttribute("data-sortable-initialized") === "true") return table;
    table.setAttribute("data-sortable-initialized", "true");
    const headerRow = table.tHead.rows[table.tHead.rows.length - 1];
    Array.from(headerRow.cells).forEach((th, index) => {
      if (th.getAttribute("data-sortable") !== "false") this.setupClickableHeader(table, th, index);
    });
    return table;
  },

  setupClickableHeader(table, th, index) {
    if (th._sortableHandler) th.removeEventListener("pointerdown", th._sortableHandler);
    th._sortableHandler = () => {
      // The column's type is read from its rows as they are at the press.
      const type = this.getColumnType(table, index);
      const wasSorted = th.getAttribute("data-sorted") === "true";
      const current = th.getAttribute("data-sorted-direction");
      const direction = wasSorted
        ? (current === "ascending" ? "descending" : "ascending")
        : type.defaultSortDirection;
      Array.from(th.parentNode.cells).forEach((cell) => {
        cell.removeAttribute("data-sorted");
        cell.removeAttribute("data-sorted-direction");
        cell.removeAttribute("aria-sort");
      });
      th.setAttribute("data-sorted", "true");
      th.setAttribute("data-sorted-direction", direction);
      th.setAttribute("aria-sort", direction);
      this.sortTable(table, index, type, wasSorted, direction);
    };
    th.addEventListener("pointerdown", th._sortableHandler);
    this.headerButton(th);
  },

  // The header's text inside a button of its own, made once. A press of the
  // pointer has sorted already, so only a click without one (Enter, Space,
  // assistive technology) sorts here; it calls the header's current handler.
  headerButton(th) {
    if (th.querySelector(":scope > button.sort-button")) return;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "sort-button";
    button.append(...th.childNodes);
    button.addEventListener("click", (event) => {
      if (event.detail === 0 && th._sortableHandler) th._sortableHandler();
    });
    th.appendChild(button);
  },

  // Reorders the rows of every body of the table, then puts them back.
  sortTable(table, index, type, wasSorted, direction) {
    const body = table.tBodies[0];
    if (!body) return;
    this.completeBody(body);
    const rows = tableRows(table);
    if (wasSorted) {
      RowGroups.reorder(body, rows.reverse());
      return;
    }
    const sign = direction === "descending" ? -1 : 1;
    const entries = rows.map((row, position) => ({
      row,
      position,
      key: type.key(this.getNodeValue(row.cells[index]))
    }));
    entries.sort((a, b) => {
      if (a.key === b.key) return a.position - b.position;
      return sign * type.compare(a.key, b.key) || a.position - b.position;
    });
    RowGroups.reorder(body, entries.map((entry) => entry.row));
  },

  // Puts `rows` into `body` (a table's body, the first) in place of what
  // the table held; `make(item)` turns an item of `rows` into its row (rows
  // themselves by default). A long list goes in a group at a time, into the
  // rows already there where it can (see RowGroups).
  fillBody(body, rows, make) {
    RowGroups.fill(body, rows, make);
  },

  // Puts in, at once, the rows still waiting to go into `body`'s table.
  completeBody(body) {
    RowGroups.complete(body);
  },

  getColumnType(table, index) {
    const headerRow = table.tHead.rows[table.tHead.rows.length - 1];
    const forced = headerRow.cells[index] && headerRow.cells[index].getAttribute("data-sortable-type");
    const named = this.types.find((type) => type.name === forced);
    if (named) return named;
    const body = table.tBodies[0];
    const alpha = this.types[this.types.length - 1];
    if (!body || body.rows.length === 0) return alpha;
    for (const row of tableRows(table)) {
      const cell = row.cells[index];
      const value = this.getNodeValue(cell);
      if (cell && value !== "") return this.types.find((type) => type.match(value));
    }
    // Only when the first group is blank in this column do the rows still
    // waiting matter.
    if (body._fill) {
      this.completeBody(body);
      return this.getColumnType(table, index);
    }
    return alpha;
  },

  getNodeValue(cell) {
    if (!cell) return "";
    if (cell.hasAttribute("data-value")) return cell.getAttribute("data-value");
    // The text as shown (runs of white space read as one space), taken
    // without asking for a layout: reading innerText row by row would lay
    // out a table of thousands of rows before the first comparison.
    return (cell.textContent || "").replace(WHITE_SPACE, " ").trim();
  }
};

window.Sortable = Sortable;
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", () => Sortable.init());
} else {
  Sortable.init();
}
