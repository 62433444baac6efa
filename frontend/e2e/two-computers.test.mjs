// Two runs of the real program, each with its own home folders (so its own device and
// catalogue), on one library folder, each with its page in Chromium: what one computer changes
// shows in the other's page by the sync poll alone, and both pages say when the shared folder is
// gone and stop saying it when it is back.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, shoot, startProgram } from './program.mjs';

const MAIN = { width: 1280, height: 800 };
// The share poll runs every 5 s and the link goes offline after 30 s without an answer.
const ARRIVAL_MS = 30_000;
const OFFLINE_MS = 90_000;
const BANNER = 'Library folder unreachable. Changes stay on this computer.';

let browser;
let folder;
let computers = [];

// The test reaches the program's commands through a client script of its own, hence no CSP.
async function openWindow(program) {
  const context = await browser.newContext({ viewport: MAIN, bypassCSP: true });
  const page = await context.newPage();
  await page.goto(program.pages.main);
  return page;
}

async function openAt(program, place) {
  const page = await openWindow(program);
  await page.evaluate((stored) => localStorage.setItem('quillory:main-view', JSON.stringify(stored)), place);
  await page.reload();
  return page;
}

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
  folder = mkdtempSync(join(tmpdir(), 'quillory-two-'));
  const photo = join(folder, 'harbour.jpg');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=320x240', '-frames:v', '1', photo]);
  const library = join(folder, 'library');
  computers = [await startProgram(), await startProgram()];
  for (const [index, program] of computers.entries()) {
    const page = await openWindow(program);
    const opened = await call(page, index === 0 ? 'library_create' : 'library_open_at', { path: library });
    if (opened.kind !== 'ready') throw new Error(`computer ${index} could not open the library: ${JSON.stringify(opened)}`);
    // Each computer catalogues the same picture: the operations name it by its content.
    await call(page, 'import_paths', { paths: [photo], importerOffsetMinutes: 0, onEvent: null });
    await page.context().close();
  }
});

after(async () => {
  await browser?.close();
  for (const program of computers) await program.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe('two computers on one library folder', () => {
  test('a favourite set on one computer shows in the other page’s Favorites, an album made there in the first', async () => {
    const [a, b] = computers;
    const pageA = await openAt(a, { view: 'albums' });
    const pageB = await openAt(b, { view: 'favorites' });
    await pageA.getByRole('heading', { name: 'Albums', exact: true }).waitFor();
    await pageB.getByText('No favorites yet.').waitFor();

    const [row] = (await call(pageA, 'library_assets_page', { cursor: null, limit: 5 })).rows;
    await call(pageA, 'library_asset_set_favorite', { id: row.id, favorite: true });
    await pageB.locator('[data-asset-id]').first().waitFor({ timeout: ARRIVAL_MS });

    await call(pageB, 'albums_create_manual', { name: 'Harbour' });
    await pageA.getByRole('button', { name: /^Harbour, / }).waitFor({ timeout: ARRIVAL_MS });
    await shoot(pageB, 'two-computers-favorite-arrived');
    await pageA.context().close();
    await pageB.context().close();
  });

  test('both pages show the offline banner while the shared folder is gone, and drop it when it is back', async () => {
    const pages = await Promise.all(computers.map((program) => openAt(program, { view: 'library' })));
    const banners = pages.map((page) => page.getByText(BANNER));
    await pages[0].getByRole('listbox', { name: /^Photo grid, / }).waitFor();
    const library = join(folder, 'library');
    const away = join(folder, 'library-away');
    renameSync(library, away);
    try {
      await Promise.all(banners.map((banner) => banner.waitFor({ timeout: OFFLINE_MS })));
      await shoot(pages[1], 'two-computers-offline');
    } finally {
      renameSync(away, library);
    }
    await Promise.all(banners.map((banner) => banner.waitFor({ state: 'detached', timeout: ARRIVAL_MS })));
    for (const page of pages) await page.context().close();
  });
});
