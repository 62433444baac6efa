// A program without windows asks for paths in the page's own dialog: importing files and
// exporting to a folder by typing their paths, and what a mistyped path is told.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchChromium, openWindow, shoot, startProgram } from './program.mjs';

const MAIN = { width: 1280, height: 800 };
const here = dirname(fileURLToPath(import.meta.url));
const photo = resolve(here, '../../../shared/fixtures/real/jpeg-olympus-c8080.jpg');

let browser;
let program;
let page;
let folder;

before(async () => {
  assert.ok(existsSync(photo), `the fixture is missing at ${photo}`);
  folder = mkdtempSync(join(tmpdir(), 'quillory-path-dialog-'));
  browser = await launchChromium();
  program = await startProgram();
  page = await openWindow(browser, program.pages.main, MAIN);
  await page.getByRole('button', { name: 'Create library' }).click();
  await page.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The page's path dialog with its heading, once it shows. */
async function pathDialog(heading) {
  const dialog = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: heading }) });
  await dialog.waitFor();
  return dialog;
}

/** Types `text` into the dialog's field and confirms with `button`. */
async function typeAndConfirm(dialog, text, button) {
  await dialog.getByRole('textbox').fill(text);
  await dialog.getByRole('button', { name: button, exact: true }).click();
}

test('Import Files… takes a typed path, after saying what is wrong with a relative one', async () => {
  await page.getByRole('button', { name: 'Import options' }).click();
  await page.getByRole('menuitem', { name: 'Import Files…' }).click();
  const dialog = await pathDialog('Open files');

  await typeAndConfirm(dialog, 'jpeg-olympus-c8080.jpg', 'Open');
  await dialog.getByRole('alert').getByText('is not a full path').waitFor();
  await shoot(page, 'path-dialog-refused-light');
  await typeAndConfirm(dialog, join(folder, 'missing.jpg'), 'Open');
  await dialog.getByRole('alert').getByText('There is no file or folder at').waitFor();

  await typeAndConfirm(dialog, photo, 'Open');
  await dialog.waitFor({ state: 'detached' });
  const summary = page.getByRole('dialog');
  await summary.getByRole('heading', { name: 'Imported 1 photo' }).waitFor({ timeout: 60000 });
  await summary.getByRole('button', { name: 'Close' }).click();
  await summary.waitFor({ state: 'detached' });
  await page.getByRole('listbox', { name: /^Photo grid, 1 / }).waitFor({ timeout: 15000 });
  await page.locator('[role="listbox"] [data-asset-id]').first().waitFor();
});

test('Export… writes the selection into a typed folder; a missing folder is refused', async () => {
  await page.locator('[role="listbox"] [data-asset-id]').first().click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Export…' }).click();
  const dialog = await pathDialog('Choose a folder');

  await typeAndConfirm(dialog, join(folder, 'not-made'), 'Choose');
  await dialog.getByRole('alert').getByText('There is no file or folder at').waitFor();

  const target = join(folder, 'exports');
  mkdirSync(target);
  await typeAndConfirm(dialog, target, 'Choose');
  await dialog.waitFor({ state: 'detached' });
  await page.locator('[data-sonner-toast]', { hasText: 'Exported 1 photo' }).first().waitFor({ timeout: 30000 });
  assert.equal(readdirSync(target).length, 1);
});

test('a cancelled dialog starts nothing, and the page holds no dialog afterwards', async () => {
  await page.getByRole('button', { name: 'Import…' }).click();
  await page.getByRole('menuitem', { name: 'Import Folder…' }).click();
  const dialog = await pathDialog('Choose a folder');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.waitForTimeout(300);
  // The activity popover may peek open on its own as the earlier export's work settles; it is not
  // a dialog this flow opened.
  const opened = page.getByRole('dialog').filter({ hasNot: page.getByRole('heading', { name: 'Activity' }) });
  assert.equal(await opened.count(), 0);
  assert.deepEqual(page.errors, []);
});
