// A library of generated assets for the interface's benchmarks and the tests of large libraries:
// the program creates the library, then rows are written straight into this computer's catalogue.
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

export function findCatalogue(folder) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) {
      const found = findCatalogue(path);
      if (found) return found;
    } else if (name === 'catalog.db') {
      return path;
    }
  }
  return null;
}

// Photos of assorted shapes over twenty years, named "<n>.jpg" (and found by that name in the
// search index), newest capture last inserted; ids are UUIDs, as the page cursors require.
function generate(catalogue, count) {
  const sql = `
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count}),
    r AS (SELECT i, lower(hex(randomblob(16))) AS h FROM n)
    INSERT INTO assets (id, kind, original_path, original_hash, filename, width, height, capture_time, imported_at)
    SELECT substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8' || substr(h, 18, 3) || '-' || substr(h, 21, 12),
           'photo', 'generated/' || i || '.jpg', randomblob(32), i || '.jpg',
           CASE i % 5 WHEN 0 THEN 3024 WHEN 1 THEN 4032 WHEN 2 THEN 4000 WHEN 3 THEN 1080 ELSE 6000 END,
           CASE i % 5 WHEN 0 THEN 4032 WHEN 1 THEN 3024 WHEN 2 THEN 4000 WHEN 3 THEN 1920 ELSE 2000 END,
           1167609600000 + i * (631152000000 / ${count}), 1700000000000 + i
    FROM r;
    INSERT INTO assets_fts_map (asset_id, fts_rowid, filename)
      SELECT id, rowid, filename FROM assets WHERE original_path LIKE 'generated/%';
    INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
      SELECT fts_rowid, filename, '', '', '', '', '' FROM assets_fts_map;`;
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', catalogue, sql]);
}

/**
 * Creates the library through the main page of `program` and fills its catalogue with `count`
 * generated photos; `openWindow` opens a page as the e2e harness does.
 */
export async function fillGeneratedLibrary(program, browser, openWindow, viewport, count) {
  const setup = await openWindow(browser, program.pages.main, viewport);
  await setup.getByRole('button', { name: 'Create library' }).click();
  await setup.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
  await setup.context().close();
  generate(findCatalogue(join(program.home, 'data')), count);
}

// The generated rows have no files, which the folder reconcile would take for deleted ones: the
// pages under measure never send it (nor the folder watch that follows it).
export function withoutReconcile(context) {
  return context.addInitScript(() => {
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (text) {
      if (typeof text === 'string' && /"cmd":"library_(sync_scan|watch)"/.test(text)) return;
      return send.call(this, text);
    };
  });
}
