// ---- Row groups: how rows go into a table body.
// A table of more than LONG_TABLE_ROWS rows is a long table: its rows stand
// in groups of GROUP_ROWS, the first in the table's own body, each later one in
// a <tbody> of its own right after it; a group is laid out and painted only
// when it comes near the screen (content-visibility), and the columns take
// widths measured from the cells' texts, so no frame lays out every cell.
// A shorter table stays a plain table. The groups are small, so that the
// group on the screen, which is laid out again whenever a column widens,
// costs little in a frame.
//
// New rows are written into the rows already there wherever they can be
// (same attributes, same texts), so that a refresh that changes little
// changes little on the screen, and a sort moves texts rather than rows: a
// browser that builds boxes for every row (WebKit) then rebuilds none.
// The first group goes in at once; the rest follow a slice of SLICE_MS at a
// time, the page answering in between, the table marked aria-busy until the
// last row is in. Every row is in the document, so find and print see them
// all.
const LONG_TABLE_ROWS = 100;
const GROUP_ROWS = 25;
const SLICE_MS = 8;
// What a row not yet laid out is taken to measure (as the style sheet takes
// a group of GROUP_ROWS of them to measure 800px).
const ROW_HEIGHT_ESTIMATE = 32;

// Every body row of `table`, in order, over all its groups.
function tableRows(table) {
  const rows = [];
  for (const body of table.tBodies) for (const row of body.rows) rows.push(row);
  return rows;
}

// The bodies after `first` that hold its later groups.
function laterGroups(first) {
  const groups = [];
  for (let node = first.nextElementSibling; node && node.hasAttribute("data-row-group"); node = node.nextElementSibling) {
    groups.push(node);
  }
  return groups;
}

// ---- Rows as data: a row whose cells hold nothing but text can take
// another's attributes and texts in place.
const isTextCell = (cell) => cell.childNodes.length === 0 ||
  (cell.childNodes.length === 1 && cell.firstChild.nodeType === Node.TEXT_NODE);

function attributesOf(element) {
  const attributes = element.attributes;
  const list = [];
  for (let i = 0; i < attributes.length; i += 1) list.push([attributes[i].name, attributes[i].value]);
  return list;
}

// What `row` shows, or null when a cell holds more than text.
function readRow(row) {
  const cells = [];
  for (const cell of row.cells) {
    if (!isTextCell(cell)) return null;
    cells.push({ attributes: cell.attributes.length ? attributesOf(cell) : null, text: cell.textContent });
  }
  return { attributes: attributesOf(row), cells };
}

function writeAttributes(element, attributes) {
  const present = element.attributes;
  if (present.length === 0 && (!attributes || attributes.length === 0)) return;
  for (let i = present.length - 1; i >= 0; i -= 1) {
    const name = present[i].name;
    if (!attributes || !attributes.some((a) => a[0] === name)) element.removeAttribute(name);
  }
  if (attributes) {
    for (const [name, text] of attributes) if (element.getAttribute(name) !== text) element.setAttribute(name, text);
  }
}

// Makes `row` show `data` (from readRow); false, and `row` untouched, when
// their cells differ in number or `row` has a cell of more than text.
function writeRow(row, data) {
  const cells = row.cells;
  if (!data || cells.length !== data.cells.length) return false;
  for (const cell of cells) if (!isTextCell(cell)) return false;
  writeAttributes(row, data.attributes);
  data.cells.forEach((source, index) => {
    const cell = cells[index];
    writeAttributes(cell, source.attributes);
    const text = cell.firstChild;
    if (text) {
      if (text.data !== source.text) text.data = source.text;
    } else if (source.text !== "") {
      cell.textContent = source.text;
    }
  });
  return true;
}

// ---- Column widths of a long table, measured on a canvas (no layout).
// A look is the font, padding and borders of the cells of one row class and
// cell class, with what ::after adds; each is read once per table (reading a
// style makes the browser bring its styles up to date) and each text is
// measured once per look.
const measuring = document.createElement("canvas").getContext("2d");

function lookOf(cell) {
  const style = getComputedStyle(cell);
  const after = getComputedStyle(cell, "::after").content;
  const frame = ["paddingLeft", "paddingRight", "borderLeftWidth", "borderRightWidth"]
    .reduce((sum, side) => sum + (parseFloat(style[side]) || 0), 0);
  const look = {
    font: [style.fontStyle, style.fontWeight, style.fontSize, style.fontFamily].join(" "),
    frame, minimum: parseFloat(style.minWidth) || 0, wraps: style.whiteSpace === "normal",
    width: parseFloat(style.width) || 0, texts: new Map(), added: 0
  };
  if (/^".*"$/.test(after)) look.added = textWidth(look, after.slice(1, -1));
  return look;
}

function textWidth(look, text) {
  let width = look.texts.get(text);
  if (width === undefined) {
    measuring.font = look.font;
    width = measuring.measureText(text).width;
    if (look.texts.size > 20000) look.texts.clear();
    look.texts.set(text, width);
  }
  return width;
}

// The looks of `table`'s body cells, by row and cell class ("" for plain
// cells). The plain look is read before any new row goes in, from a cell
// made for the purpose, while the page's styles are still up to date.
function looksOf(table, first) {
  if (!table._looks) {
    table._looks = new Map();
    const row = first.insertRow();
    table._looks.set("", lookOf(row.insertCell()));
    row.remove();
  }
  return table._looks;
}

// The width a cell needs to show its text on one line.
function cellWidth(looks, row, cell) {
  const key = row.className || cell.className ? row.className + "|" + cell.className : "";
  let look = looks.get(key);
  if (!look) {
    look = lookOf(cell);
    looks.set(key, look);
  }
  return Math.max(look.minimum, textWidth(look, cell.textContent) + look.added + look.frame);
}

// The widths the header cells ask for: a header that may wrap keeps its own
// width, the others show their text on one line.
function headerWidths(table) {
  const head = table.tHead;
  if (!head || head.rows.length === 0) return [];
  const row = head.rows[head.rows.length - 1];
  return Array.from(row.cells, (cell) => {
    const look = lookOf(cell);
    return look.wraps ? Math.max(look.width, look.minimum)
      : Math.max(look.minimum, textWidth(look, cell.textContent) + look.added + look.frame);
  });
}

const RowGroups = {
  // Puts `items` into `first` (a table's first body) in place of the rows
  // the table held; `make(item)` turns an item into a row (by default the
  // items are rows).
  fill(first, items, make = (row) => row) {
    const table = first.parentNode;
    first._fill = null;
    const long = items.length > LONG_TABLE_ROWS;
    // Looks are read before the table changes (see looksOf).
    const fill = {
      table, first, items, make, long, next: 0, existing: tableRows(table), groups: [first, ...laterGroups(first)],
      looks: long ? looksOf(table, first) : null, widths: long ? headerWidths(table) : null
    };
    this.arrange(fill);
    this.slices(fill);
  },

  // Puts the rows already there where `fill` expects them: row i in group
  // i / GROUP_ROWS of a long table, every row in the first body of a short
  // one (a table that turns long or short, or whose last fill was cut short).
  arrange(fill) {
    const { first, existing, groups } = fill;
    if (fill.long) {
      if (existing.every((row, i) => row.parentNode === groups[Math.floor(i / GROUP_ROWS)])) return;
      existing.forEach((row, i) => this.groupFor(fill, i).appendChild(row));
      return;
    }
    if (groups.length === 1) return;
    for (const row of existing.splice(fill.items.length)) row.remove();
    first.append(...existing);
    for (const group of groups.splice(1)) group.remove();
  },

  // Puts `fill`'s first group in now and the rest a slice at a time, the
  // table marked aria-busy until the last is in.
  slices(fill) {
    const { table, first, items } = fill;
    first._fill = fill;
    // A long table's first group goes in at once, a short table whole.
    this.put(fill, items.length > LONG_TABLE_ROWS ? GROUP_ROWS : items.length);
    if (fill.next === items.length) {
      this.finish(fill);
      return;
    }
    table.setAttribute("aria-busy", "true");
    const step = () => {
      if (first._fill !== fill) return;
      const start = performance.now();
      while (fill.next < items.length && performance.now() - start < SLICE_MS) {
        this.put(fill, Math.min(fill.next + GROUP_ROWS, items.length));
      }
      if (fill.next < items.length) {
        setTimeout(step, 0);
      } else {
        this.finish(fill);
      }
    };
    setTimeout(step, 0);
  },

  // Puts in, at once, the rows of `first`'s table still waiting, if any.
  complete(first) {
    const fill = first._fill;
    if (!fill) return;
    this.put(fill, fill.items.length);
    this.finish(fill);
  },

  // Writes the items up to `end` into the rows at their places, or adds
  // them; the table turns long with its first group.
  put(fill, end) {
    if (fill.rewrite) {
      // A row's texts are read when they are first needed: to be written
      // elsewhere, or just before the row is written over.
      const saved = fill.saved;
      for (let i = fill.next; i < end; i += 1) {
        const place = fill.existing[i];
        const source = fill.items[i];
        if (place === source) continue;
        const data = saved.get(source) || readRow(source);
        if (!saved.has(place)) saved.set(place, readRow(place));
        writeRow(place, data);
      }
      fill.next = end;
      return;
    }
    if (fill.next === 0) {
      fill.table.classList.toggle("long-table", fill.long || fill.existing.length > LONG_TABLE_ROWS);
    }
    for (let i = fill.next; i < end; i += 1) {
      const made = fill.make(fill.items[i]);
      let row = fill.existing[i];
      if (row && !writeRow(row, readRow(made))) {
        row.replaceWith(made);
        row = made;
      }
      if (!row) {
        row = made;
        (fill.long ? this.groupFor(fill, i) : fill.first).appendChild(row);
      }
      if (fill.long) this.measure(fill, row);
    }
    fill.next = end;
    if (fill.long) this.applyWidths(fill);
  },

  // The body that holds row `index` (made when it is the first of its group).
  groupFor(fill, index) {
    const g = Math.floor(index / GROUP_ROWS);
    while (fill.groups.length <= g) {
      const group = document.createElement("tbody");
      group.setAttribute("data-row-group", "");
      fill.groups[fill.groups.length - 1].after(group);
      fill.groups.push(group);
    }
    return fill.groups[g];
  },

  measure(fill, row) {
    const widths = fill.widths;
    let index = 0;
    for (const cell of row.cells) {
      const width = cellWidth(fill.looks, row, cell);
      if (!(widths[index] >= width)) widths[index] = width;
      index += 1;
    }
  },

  applyWidths(fill) {
    // A pixel to spare, so that rounding never cuts a text short.
    const columns = fill.widths.map((width) => Math.ceil(width) + 1 + "px").join(" ");
    if (fill.table.style.getPropertyValue("--columns") !== columns) fill.table.style.setProperty("--columns", columns);
  },

  // Drops the rows and groups beyond the new ones, and says how tall the
  // groups not yet laid out are.
  finish(fill) {
    const { table, first, items, groups } = fill;
    if (fill.rewrite) {
      // The focus stays with what the focused row showed.
      if (fill.focused >= 0) fill.existing[fill.focused].focus({ preventScroll: true });
      first._fill = null;
      table.removeAttribute("aria-busy");
      return;
    }
    for (const row of fill.existing.slice(items.length)) row.remove();
    const used = fill.long ? Math.ceil(items.length / GROUP_ROWS) : 1;
    for (const group of groups.slice(used)) group.remove();
    groups.length = Math.min(groups.length, used);
    table.classList.toggle("long-table", fill.long);
    // A full group's stand-in height is in the style sheet; a short last
    // group says its own.
    groups.forEach((group) => group.style.removeProperty("contain-intrinsic-size"));
    if (fill.long) {
      const last = groups[groups.length - 1];
      if (last.rows.length < GROUP_ROWS) {
        last.style.containIntrinsicSize = "auto 0px auto " + last.rows.length * ROW_HEIGHT_ESTIMATE + "px";
      }
      this.applyWidths(fill);
    } else {
      table.style.removeProperty("--columns");
    }
    first._fill = null;
    table.removeAttribute("aria-busy");
  },

  // Shows the rows of `first`'s table in the order of `rows` (the same
  // rows); the columns keep their widths. Each row's texts and attributes
  // are written into the row at its new place, the first group at once and
  // the rest a slice at a time as a fill goes in; where a row holds more
  // than text, the rows themselves are moved instead, at once.
  reorder(first, rows) {
    this.complete(first);
    const table = first.parentNode;
    const places = tableRows(table);
    if (places.every((row) => Array.prototype.every.call(row.cells, isTextCell))) {
      this.slices({ rewrite: true, table, first, items: rows, existing: places, next: 0, saved: new Map(),
        focused: rows.indexOf(document.activeElement) });
      return;
    }
    const groups = [first, ...laterGroups(first)];
    const size = groups.length > 1 ? GROUP_ROWS : rows.length;
    groups.forEach((group, g) => {
      const fragment = document.createDocumentFragment();
      for (const row of rows.slice(g * size, (g + 1) * size)) fragment.appendChild(row);
      group.appendChild(fragment);
    });
  }
};

// A printout holds every row.
window.addEventListener("beforeprint", () => {
  document.querySelectorAll("tbody").forEach((body) => RowGroups.complete(body));
});
