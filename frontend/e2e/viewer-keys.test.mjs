// The viewer and the keyboard where a user's hands outrun the pictures: a zoom asked while the
// thumbnail stands in, a photo chosen in search and worked with the keys, the Escape that a
// hovered button's tooltip must not swallow, and the information panel's values in German.
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, startProgram } from './program.mjs';

const FIXTURES = join(import.meta.dirname, '../../../shared/fixtures/real');
const MAIN = { width: 1280, height: 800 };
const HEIC = 'heic-iphone15pro-offset-gps.heic';
const JPEG = 'jpeg-iphone6-hdr-gps.jpg';
// Its raw data pruned: a 1620 × 1080 camera preview stands for a 3408 × 2272 photo.
const PRUNED_RAW = 'raw-canon-r6-pruned.cr3';

let browser;
let program;
const ids = new Map();

before(async () => {
  browser = await launchChromium();
  program = await startProgram();
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  await call(page, 'import_paths', { paths: [HEIC, JPEG, PRUNED_RAW].map((file) => join(FIXTURES, file)), importerOffsetMinutes: 0, onEvent: null });
  for (const row of (await call(page, 'library_assets_page', { cursor: null, limit: 10 })).rows) {
    ids.set((await call(page, 'library_asset_view', { id: row.id })).filename, row.id);
  }
  await page.context().close();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

async function openMain(locale = null) {
  const page = await (await browser.newContext({ viewport: MAIN })).newPage();
  await page.goto(program.pages.main);
  if (locale) {
    await page.evaluate((stored) => localStorage.setItem('quillory:locale', stored), locale);
    await page.reload();
  }
  return page;
}

test('a double-click zoom asked while the thumbnail stands in is kept, and the full-size picture is asked', async () => {
  const page = await openMain();
  // The fitted picture is held back, as a slow decode would: the thumbnail stands in meanwhile.
  let heldBack = false;
  await page.route('**/quillory-render/**', async (route) => {
    if (!heldBack) {
      heldBack = true;
      await new Promise((done) => setTimeout(done, 1500));
    }
    await route.continue();
  });
  await page.locator(`.tile[data-asset-id="${ids.get(HEIC)}"]`).dblclick();
  const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
  await viewer.locator('img.stand-in, canvas').first().waitFor();
  assert.equal(await viewer.locator('img.photo.loaded').count(), 0, 'zoomed before the picture came');
  await viewer.locator('img.photo').dblclick();
  // The zoom stays at the photo's own size, and the picture for it is asked and shown.
  const full = await page.waitForFunction(
    () => {
      const image = document.querySelector('[role="dialog"] img.photo.loaded');
      return image && image.naturalWidth >= 3024 ? Math.round(image.getBoundingClientRect().width) : null;
    },
    null,
    { timeout: 30000 }
  );
  assert.equal(await full.jsonValue(), 3024, 'shown at 1:1');
  await page.context().close();
});

test('a RAW shown by its camera preview zooms to the preview’s own pixels, not the camera’s size', async () => {
  const page = await openMain();
  await page.locator(`.tile[data-asset-id="${ids.get(PRUNED_RAW)}"]`).dblclick();
  const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
  await viewer.locator('img.photo.loaded').waitFor({ timeout: 30000 });
  await viewer.locator('img.photo').dblclick();
  const shown = await page.waitForFunction(
    () => {
      const image = document.querySelector('[role="dialog"] img.photo.loaded');
      const width = Math.round(image?.getBoundingClientRect().width ?? 0);
      return image && image.naturalWidth === 1620 && width <= 1620 ? width : null;
    },
    null,
    { timeout: 30000 }
  );
  assert.equal(await shown.jsonValue(), 1620, 'the preview at 1:1');
  await page.context().close();
});

test('a photo chosen in search has the keys: the arrows and Enter work on it at once', async () => {
  const page = await openMain();
  await page.locator(`.tile[data-asset-id="${ids.get(JPEG)}"]`).waitFor();
  await page.keyboard.press('Control+f');
  const dialog = page.getByRole('dialog', { name: 'Search the library' });
  await dialog.getByRole('textbox').fill('iphone6');
  await dialog.locator('.row', { hasText: JPEG }).waitFor();
  await page.keyboard.press('Enter');
  await dialog.waitFor({ state: 'detached' });
  await page.waitForFunction((id) => document.activeElement?.closest('[data-asset-id]')?.getAttribute('data-asset-id') === id, ids.get(JPEG));
  await page.keyboard.press('Enter');
  const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
  await viewer.waitFor();
  assert.equal(await viewer.locator('.toolbar .name').innerText(), JPEG);
  await page.context().close();
});

test('one Escape closes the viewer after the editor, with a button’s tooltip up under the pointer', async () => {
  const page = await openMain();
  await page.locator(`.tile[data-asset-id="${ids.get(JPEG)}"]`).dblclick();
  const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
  await viewer.getByRole('button', { name: 'Edit photo', exact: true }).click();
  const editor = page.getByRole('dialog', { name: 'Photo editor' });
  await editor.waitFor();
  const close = editor.getByRole('button', { name: 'Close editor' });
  await close.hover();
  await page.getByRole('tooltip', { name: 'Close (Esc)' }).waitFor();
  await close.click();
  await editor.waitFor({ state: 'detached' });
  // The pointer rests on the viewer's own Close, whose tooltip comes up.
  await viewer.locator('.toolbar').getByRole('button', { name: 'Close viewer' }).hover();
  await page.getByRole('tooltip', { name: 'Close (Esc)' }).waitFor();
  await page.keyboard.press('Escape');
  await viewer.waitFor({ state: 'detached', timeout: 2000 });
  assert.equal(await page.getByRole('tooltip').count(), 0);
  await page.context().close();
});

test('in German the information panel’s values all start at one line, however long the label', async () => {
  const page = await openMain('de');
  await page.locator(`.tile[data-asset-id="${ids.get(JPEG)}"]`).dblclick();
  await page.getByRole('dialog', { name: 'Fotoanzeige' }).waitFor();
  await page.keyboard.press('i');
  const panel = page.getByRole('complementary', { name: 'Fotoinformationen' });
  await panel.locator('dt', { hasText: 'Kamerahersteller' }).waitFor();
  await panel.evaluate((element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
  const starts = await panel.locator('dd').evaluateAll((values) => values.map((value) => Math.round(value.getBoundingClientRect().left)));
  assert.ok(starts.length >= 5, `values: ${starts}`);
  assert.deepEqual([...new Set(starts)], [starts[0]], `the values' left edges: ${starts}`);
  await page.context().close();
});
