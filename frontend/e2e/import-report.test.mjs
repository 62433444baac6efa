// The import report and the information panel for files that are refused or damaged: a few of
// the other projects' test files and real RAW samples dropped on a new library in headless
// Chromium, with a screenshot of each screen.
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { dropPaths, launchChromium, screenshotFolder, shoot, startProgram } from './program.mjs';

const SHARED = join(import.meta.dirname, '../../../shared/fixtures');
const MAIN = { width: 1280, height: 800 };
// Refused, each with a reason long enough to wrap.
const REFUSED = [join(SHARED, 'corpora/dng-leica-m10-truncated.dng'), join(SHARED, 'corpora/heif-uncompressed-rgb.heif')];
// Its image data is missing; its embedded preview stands in.
const DAMAGED_RAW = 'raw-fuji-s5pro-meta.raf';
const SOUND = 'jpeg-canon-40d.jpg';

let browser;
let program;
let page;

before(async () => {
  assert.ok(existsSync(join(SHARED, 'corpora/MANIFEST.md')), `the other projects' test files are missing at ${SHARED}`);
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
  program = await startProgram();
  // The page's own command client reads the catalogue, so the page's script policy is bypassed.
  page = await (await browser.newContext({ viewport: MAIN, bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await page.getByRole('button', { name: 'Create library' }).click();
  await page.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('the report titles its outcome once, names each file once and wraps long reasons between words', async () => {
  // A movie's name over bytes that are none: its reason comes from ffmpeg.
  const notAMovie = join(mkdtempSync(join(tmpdir(), 'quillory-report-')), 'broken.mov');
  writeFileSync(notAMovie, 'x'.repeat(4096));
  await dropPaths(page, [...REFUSED, notAMovie, join(SHARED, 'real', DAMAGED_RAW), join(SHARED, 'real', SOUND)]);
  const dialog = page.getByRole('dialog');
  try {
    await dialog.getByRole('heading', { name: 'Import finished with errors' }).waitFor({ timeout: 60000 });
    assert.equal(await dialog.getByText(/Import finished/).count(), 1, 'the outcome is said once');
    const errors = dialog.locator('.errors li');
    const lines = await errors.allInnerTexts();
    assert.deepEqual(
      lines.map((line) => line.split(' — ')[1]).sort(),
      [
        'decode failed: ffmpeg could not decode a first frame: Invalid data found when processing input',
        'decode failed: the RAW file is cut short before its image data',
        'decode failed: this kind of HEIF (uncompressed) is not supported'
      ]
    );
    for (const line of lines) {
      const path = line.split(' — ')[0];
      assert.equal(line.split(path).length - 1, 1, `the row names its file once: ${line}`);
    }
    // Every word of a reason lies on one line: only a word longer than the line (a path) may break.
    const split = await errors.evaluateAll((items) => {
      const broken = [];
      for (const item of items) {
        const reason = item.lastChild;
        for (const word of reason.textContent.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(reason, word.index);
          range.setEnd(reason, word.index + word[0].length);
          const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
          if (tops.size > 1) broken.push(word[0]);
        }
      }
      return broken;
    });
    assert.ok((await errors.first().boundingBox()).height > 20, 'the reason wraps onto another line');
    assert.deepEqual(split, [], 'words broken across lines');
    await shoot(page, 'import-report-errors-light');
  } finally {
    // Closed whatever was found, so that the next test starts on the grid.
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
  }
});

test('a RAW shown by its preview says in the information panel that its RAW data is damaged', async () => {
  const listed = await call(page, 'library_assets_page', { cursor: null, limit: 10 });
  const byName = new Map();
  for (const row of listed.rows) {
    const view = await call(page, 'library_asset_view', { id: row.id });
    byName.set(view.filename, view);
  }
  assert.deepEqual([...byName.keys()].sort(), [SOUND, DAMAGED_RAW].sort());
  assert.equal(byName.get(DAMAGED_RAW).raw_data_damaged, true);
  const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
  const panel = viewer.getByRole('complementary', { name: 'Photo information' });
  const note = panel.getByRole('note');

  await page.locator(`.tile[data-asset-id="${byName.get(SOUND).id}"]`).dblclick();
  await viewer.waitFor();
  await page.keyboard.press('i');
  await panel.getByText(SOUND).waitFor();
  assert.equal(await note.count(), 0, 'a sound photo has no note');
  await page.keyboard.press('Escape');
  await viewer.waitFor({ state: 'detached' });

  await page.locator(`.tile[data-asset-id="${byName.get(DAMAGED_RAW).id}"]`).dblclick();
  await viewer.waitFor();
  // The panel may have stayed open from the last photo.
  if ((await viewer.locator('aside.panel.open').count()) === 0) await page.keyboard.press('i');
  await panel.getByText(DAMAGED_RAW).waitFor();
  assert.equal(await note.innerText(), 'The RAW image data is damaged; this is the camera’s preview.');
  await viewer.locator('img.photo.loaded').waitFor({ timeout: 30000 });
  await page.waitForTimeout(300);
  await shoot(page, 'viewer-info-raw-damaged-light');
});
