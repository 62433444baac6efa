// A library of one generated photo for the end-to-end tests that then put the rows a pass
// would leave (faces, recognised text) into the program's catalogue directly.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, startProgram } from './program.mjs';

const MAIN = { width: 1280, height: 800 };

/**
 * Starts Chromium and the program on a new library of one 640 × 480 photo named `fileName`,
 * in a fresh folder named from `prefix`, and runs `seedSql(row)` on its catalogue, where `row`
 * is the photo's asset row; `start` holds the options of `startProgram` (another program, a
 * `prepare` of the home folder). Answers `{ browser, program, row, openMain, stop }`: `openMain()`
 * opens the main window in a context of its own and gathers the page's errors, `stop()` ends
 * everything and removes the folder. A start that fails ends what it had begun.
 */
export async function startOnePhotoLibrary(prefix, fileName, seedSql, start = {}) {
  mkdirSync(screenshotFolder, { recursive: true });
  const folder = mkdtempSync(join(tmpdir(), prefix));
  let browser;
  let program;
  const stop = async () => {
    await browser?.close();
    await program?.stop();
    rmSync(folder, { recursive: true, force: true });
  };
  try {
    browser = await launchChromium();
    program = await startProgram(start);
    const row = await libraryWithOnePhoto(browser, program, folder, fileName);
    const sql = seedSql(row);
    if (sql) runCatalogueSql(program.home, sql);
    const openMain = async () => {
      const context = await browser.newContext({ viewport: MAIN, bypassCSP: true });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.goto(program.pages.main);
      return { context, page, errors };
    };
    return { browser, program, row, openMain, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

async function libraryWithOnePhoto(browser, program, folder, fileName) {
  const photo = join(folder, fileName);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=640x480', '-frames:v', '1', photo]);
  const context = await browser.newContext({ viewport: MAIN, bypassCSP: true });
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
function runCatalogueSql(home, sql) {
  const found = readdirSync(join(home, 'data'), { recursive: true }).find((path) => String(path).endsWith('catalog.db'));
  assert.ok(found, 'the program made no catalogue');
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', join(home, 'data', String(found)), sql]);
}
