// A printed PDF read back with poppler: its pages' sizes, words and text
// (pdftotext), and whether anything is drawn across the middles of a page
// (pdftoppm), where a judging card cut into quarters would be cut through.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Each page: its size and words with their boxes, in points, and its text
// as laid out.
export function pdfPages(file) {
  const bbox = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8', maxBuffer: 256 << 20 });
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8', maxBuffer: 256 << 20 }).split('\f');
  return Array.from(bbox.matchAll(/<page width="([\d.]+)" height="([\d.]+)">([\s\S]*?)<\/page>/g), (m, i) => ({
    width: Number(m[1]), height: Number(m[2]), text: text[i],
    words: Array.from(m[3].matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
      (w) => ({ x0: Number(w[1]), y0: Number(w[2]), x1: Number(w[3]), y1: Number(w[4]), text: w[5] })),
  }));
}

// Page `page` (from 1) of `file` at 72 dpi in grey: what is drawn on its
// middle column and middle row (a band of 3 pixels each), as the count of
// dark pixels on each.
export function inkOnMiddles(file, page) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'ringtally-pgm-'));
  try {
    const base = path.join(dir, 'page');
    execFileSync('pdftoppm', ['-gray', '-r', '72', '-f', String(page), '-l', String(page), '-singlefile', file, base]);
    const pgm = readFileSync(base + '.pgm');
    const head = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.toString('latin1', 0, 40));
    const [width, height, offset] = [Number(head[1]), Number(head[2]), head[0].length];
    const dark = (x, y) => pgm[offset + y * width + x] < 160;
    let column = 0;
    let row = 0;
    for (let d = -1; d <= 1; d += 1) {
      for (let y = 0; y < height; y += 1) if (dark(Math.floor(width / 2) + d, y)) column += 1;
      for (let x = 0; x < width; x += 1) if (dark(x, Math.floor(height / 2) + d)) row += 1;
    }
    return { column, row };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
