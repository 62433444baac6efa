// The photo editor as the user meets it: opened from the viewer, an exposure change saved by
// itself, then a copy saved into the library and found in the grid.
import { copyFileSync, mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, shoot, standInModelsProgramPath, startProgram } from './program.mjs';

const FIXTURES = join(import.meta.dirname, '../../../shared/fixtures/real');
const PHOTO = 'jpeg-panorama-360.jpg';
const TURNED = 'orient-landscape-6.jpg';
const BUILD = join(import.meta.dirname, '../../build');
const SUBJECT_MODEL = 'BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx';
const RUNTIME = join(BUILD, 'onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1');

let browser;
let program;
let photoId;

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
  program = await startProgram();
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  await call(page, 'import_paths', { paths: [join(FIXTURES, PHOTO)], importerOffsetMinutes: 0, onEvent: null });
  photoId = (await call(page, 'library_assets_page', { cursor: null, limit: 10 })).rows[0].id;
  await page.context().close();
});

// Select Subject's model and the runtime in the model store, as a finished download leaves them
// (the program that verifies against the generated models' digests runs it):
// the generated stand-in model calls the red parts of a photo its subject.
function installSubjectModel(home) {
  const store = join(home, 'config', 'quillory', 'onnx');
  mkdirSync(store, { recursive: true });
  copyFileSync(join(BUILD, 'test-models', 'segmenter.onnx'), join(store, SUBJECT_MODEL));
  symlinkSync(RUNTIME, join(store, 'libonnxruntime.so.1'));
}

// A photo's upright pixels as the program decodes them for the editor, long edge 60.
async function bytesOf(page, id) {
  await call(page, 'editor_get_stack', { id }); // loads the command client into the page
  return page.evaluate(async (asset) => Array.from(await window.quilloryIpc.invoke('editor_source_rgba', { id: asset, maxEdge: 60 })), id);
}

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe('the photo editor', () => {
  test("the Edit button's tooltip is the page's own, and goes as the editor opens", async () => {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    await page.goto(program.pages.main);
    await page.locator(`.tile[data-asset-id="${photoId}"]`).dblclick();
    const edit = page.getByRole('dialog', { name: 'Photo viewer' }).getByRole('button', { name: 'Edit photo', exact: true });
    // A native title would stay up over the editor in the desktop window until the pointer moves.
    assert.equal(await edit.getAttribute('title'), null);
    await edit.hover();
    const tip = page.getByRole('tooltip', { name: 'Edit', exact: true });
    await tip.waitFor();
    await shoot(page, 'viewer-edit-tooltip-light');
    await edit.click();
    const editor = page.getByRole('dialog', { name: 'Photo editor' });
    await editor.waitFor();
    await tip.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('tooltip').count(), 0);

    // Without the subject model, its panel offers the download at the size of the program's
    // table: the model and the runtime package it needs.
    await editor.getByRole('radio', { name: 'Subject' }).click();
    await editor.getByText(/after a one-time 338\u00a0MB download\./).waitFor();
    await shoot(page, 'editor-subject-setup');
    await editor.getByRole('radio', { name: 'Adjust' }).click();

    // Neither button that closes the editor carries a native title; Close has the page's tooltip.
    const close = editor.getByRole('button', { name: 'Close editor' });
    assert.equal(await editor.getByRole('button', { name: 'Save a copy' }).getAttribute('title'), null);
    assert.equal(await close.getAttribute('title'), null);
    await close.hover();
    await page.getByRole('tooltip', { name: 'Close (Esc)' }).waitFor();
    await shoot(page, 'editor-close-tooltip-light');
    await close.click();
    await editor.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('tooltip', { name: 'Close (Esc)' }).count(), 0);
    await page.context().close();
  });

  test('opens a photo, changes its exposure, saves a copy and the grid shows it', async () => {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true })).newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(program.pages.main);

    await page.locator(`.tile[data-asset-id="${photoId}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.getByRole('button', { name: 'Edit photo', exact: true }).click();
    const editor = page.getByRole('dialog', { name: 'Photo editor' });
    await editor.waitFor();
    await editor.getByLabel('Live edit preview').waitFor({ state: 'visible' });

    const exposure = editor.getByLabel('Exposure adjustment');
    await exposure.evaluate((input) => {
      input.value = '0.5';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await editor.getByRole('button', { name: 'Reset Exposure' }).filter({ hasText: '+50' }).waitFor();
    await editor.getByText('Saved', { exact: true }).waitFor();
    const stored = await call(page, 'editor_get_stack', { id: photoId });
    assert.equal(stored.ops.length, 1);
    assert.equal(stored.ops[0].exposure, 0.5);
    // The panel's buttons keep their labels on one line.
    const lines = await editor.getByRole('complementary', { name: 'Adjustments' }).locator('header button').evaluateAll((buttons) =>
      buttons.map((button) => {
        const range = document.createRange();
        range.selectNodeContents(button);
        return [button.textContent, new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top))).size];
      })
    );
    assert.deepEqual(lines, [['Snap to scale', 1], ['Copy adjustments', 1]]);
    await page.screenshot({ path: join(screenshotFolder, 'editor-exposure.png') });

    await editor.getByRole('button', { name: 'Save a copy', exact: true }).click();
    await editor.waitFor({ state: 'detached' });
    await page.getByText('Saved as a copy — original unchanged').waitFor();
    assert.deepEqual(await call(page, 'editor_get_stack', { id: photoId }), { ops: [] });

    const rows = (await call(page, 'library_assets_page', { cursor: null, limit: 10 })).rows;
    assert.equal(rows.length, 2);
    const copy = rows.find((row) => row.id !== photoId);
    const view = await call(page, 'library_asset_view', { id: copy.id });
    assert.equal(view.filename, 'jpeg-panorama-360_edited_1.jpg');
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    await page.locator(`.tile[data-asset-id="${copy.id}"]`).waitFor();
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  test('opens an orientation-6 photo upright, keeps its crop menu on Escape and saves it at the catalogue size', async () => {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true })).newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(program.pages.main);
    const ids = async () => (await call(page, 'library_assets_page', { cursor: null, limit: 50 })).rows.map((row) => row.id);
    const before = await ids();
    await call(page, 'import_paths', { paths: [join(FIXTURES, TURNED)], importerOffsetMinutes: 0, onEvent: null });
    const id = (await ids()).find((row) => !before.includes(row));
    const original = await call(page, 'library_asset_view', { id });
    assert.equal(original.orientation, 6);
    assert.deepEqual([original.width, original.height], [600, 450]); // stored 450 × 600, shown turned
    await page.reload();

    await page.locator(`.tile[data-asset-id="${id}"]`).dblclick();
    await page.getByRole('dialog', { name: 'Photo viewer' }).getByRole('button', { name: 'Edit photo', exact: true }).click();
    const editor = page.getByRole('dialog', { name: 'Photo editor' });
    const preview = editor.getByLabel('Live edit preview');
    await preview.waitFor({ state: 'visible' });
    const shown = await preview.boundingBox();
    assert.ok(shown.width > shown.height, `the preview is ${shown.width} × ${shown.height}, not landscape`);

    await editor.getByRole('radio', { name: 'Crop' }).click();
    const aspect = editor.getByRole('button', { name: 'Free' });
    await aspect.click();
    const menu = editor.getByRole('menu');
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.ok(await editor.isVisible(), 'Escape on the aspect menu closed the editor');

    await aspect.click();
    await menu.getByRole('menuitem', { name: 'Reset' }).click();
    await editor.getByText('Saved', { exact: true }).waitFor();
    const stored = await call(page, 'editor_get_stack', { id });
    assert.deepEqual(stored.ops.map((op) => [op.rect_x, op.rect_y, op.rect_w, op.rect_h]), [[0, 0, 600, 450]]);
    await editor.getByRole('button', { name: 'Save a copy', exact: true }).click();
    await editor.waitFor({ state: 'detached' });
    await page.getByText('Saved as a copy — original unchanged').waitFor();

    const copyId = (await ids()).find((row) => !before.includes(row) && row !== id);
    assert.ok(copyId, 'the copy is listed');
    const copy = await call(page, 'library_asset_view', { id: copyId });
    assert.equal(copy.filename, 'orient-landscape-6_edited_1.jpg');
    assert.deepEqual([copy.width, copy.height], [original.width, original.height]);
    assert.ok(!(copy.orientation >= 2 && copy.orientation <= 8), `the copy carries orientation ${copy.orientation}`);
    // The copy's pixels are the original's, upright: both decoded small, they differ only by JPEG loss.
    const a = await bytesOf(page, id);
    const b = await bytesOf(page, copyId);
    assert.deepEqual(a.slice(0, 8), b.slice(0, 8));
    let difference = 0;
    for (let i = 8; i < a.length; i++) difference += Math.abs(a[i] - b[i]);
    assert.ok(difference / (a.length - 8) < 8, `the copy differs from the upright original by ${difference / (a.length - 8)} per byte`);
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  test('finds the subject, removes the background and saves the copy as a PNG', async () => {
    const subjectProgram = await startProgram({
      prepare: (home) => (installSubjectModel(home), null),
      program: standInModelsProgramPath
    });
    try {
      const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true })).newPage();
      await page.goto(subjectProgram.pages.main);
      await call(page, 'library_create', { path: join(subjectProgram.home, 'Library') });
      await call(page, 'import_paths', { paths: [join(FIXTURES, PHOTO)], importerOffsetMinutes: 0, onEvent: null });
      const id = (await call(page, 'library_assets_page', { cursor: null, limit: 10 })).rows[0].id;
      await page.reload();
      await page.locator(`.tile[data-asset-id="${id}"]`).dblclick();
      await page.getByRole('dialog', { name: 'Photo viewer' }).getByRole('button', { name: 'Edit photo', exact: true }).click();
      const editor = page.getByRole('dialog', { name: 'Photo editor' });
      await editor.getByRole('radio', { name: 'Subject' }).click();
      const removal = editor.getByRole('switch', { name: 'Remove background' });
      await removal.waitFor({ timeout: 60000 });
      await removal.check();
      await editor.getByText('Saved', { exact: true }).waitFor();
      await page.screenshot({ path: join(screenshotFolder, 'editor-subject.png') });
      await editor.getByRole('button', { name: 'Save a copy', exact: true }).click();
      await editor.waitFor({ state: 'detached' });
      const rows = (await call(page, 'library_assets_page', { cursor: null, limit: 10 })).rows;
      const copy = rows.find((row) => row.id !== id);
      assert.equal((await call(page, 'library_asset_view', { id: copy.id })).filename, 'jpeg-panorama-360_edited_1.png');
      await page.context().close();
    } finally {
      await subjectProgram.stop();
    }
  });
});
