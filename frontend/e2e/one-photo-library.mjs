// A library of one generated photo for the end-to-end tests that then put the rows a pass
// would leave (faces, recognised text) into the program's catalogue directly.
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';

/** Creates the library in `folder` with one 640 × 480 photo named `fileName`; answers its asset row. */
export async function libraryWithOnePhoto(browser, program, folder, fileName) {
  const photo = join(folder, fileName);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=640x480', '-frames:v', '1', photo]);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true });
  const page = await context.newPage();
  await page.goto(program.pages.main);
  const opened = await call(page, 'library_create', { path: join(folder, 'library') });
  assert.equal(opened.kind, 'ready');
  await call(page, 'import_paths', { paths: [photo], importerOffsetMinutes: 0, onEvent: null });
  const [row] = (await call(page, 'library_assets_page', { cursor: null, limit: 5 })).rows;
  await context.close();
  return row;
}

/** Runs SQL on the catalogue the program made under its home folder. */
export function runCatalogueSql(home, sql) {
  const found = readdirSync(join(home, 'data'), { recursive: true }).find((path) => String(path).endsWith('catalog.db'));
  assert.ok(found, 'the program made no catalogue');
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', join(home, 'data', String(found)), sql]);
}
