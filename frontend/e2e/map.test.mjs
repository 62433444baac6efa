// The map view of the real program in headless Chromium: two photos taken at one place show as a
// cluster whose photos the popup steps through, while every map resource reaches the page
// through the program from a tile service on a loopback port.
import { copyFileSync, appendFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, shoot, startProgram } from './program.mjs';

const FIXTURES = join(import.meta.dirname, '../../../shared/fixtures/real');
const MAIN = { width: 1280, height: 800 };
// The documents name the service's own addresses; the page rewrites those to the program's.
const style = (base) => ({
  version: 8,
  glyphs: `${base}/fonts/{fontstack}/{range}.pbf`,
  sources: {},
  layers: [{ id: 'background', type: 'background', paint: { 'background-color': '#e8e8e4' } }]
});

let browser;
let program;
let tiles;
const asked = [];

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  tiles = createServer((request, response) => {
    asked.push(request.url);
    if (request.url.startsWith('/styles/')) {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify(style(process.env.QUILLORY_MAP_TILES_URL)));
    } else if (request.url.startsWith('/fonts/')) {
      response.writeHead(200, { 'Content-Type': 'application/x-protobuf' });
      response.end();
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((listening) => tiles.listen(0, '127.0.0.1', listening));
  process.env.QUILLORY_MAP_TILES_URL = `http://127.0.0.1:${tiles.address().port}`;
  browser = await launchChromium();
  program = await startProgram();
  // Two copies of one geotagged photo, told apart by a trailing byte after the image.
  const photos = ['first', 'second'].map((name, i) => {
    const file = join(program.home, `${name}.jpg`);
    copyFileSync(join(FIXTURES, 'jpeg-iphone6-hdr-gps.jpg'), file);
    appendFileSync(file, Buffer.from([i]));
    return file;
  });
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  await call(page, 'import_paths', { paths: photos, importerOffsetMinutes: 0, onEvent: null });
  await page.context().close();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  tiles?.close();
  delete process.env.QUILLORY_MAP_TILES_URL;
});

describe('the map', () => {
  test('opens on the located photos, and their cluster previews and opens them', async () => {
    const context = await browser.newContext({ viewport: MAIN });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(program.pages.main);
    await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'map' })));
    await page.reload();

    await page.getByText('2 photos with location').waitFor();
    const canvas = page.getByRole('region', { name: 'Map of geo-tagged photos' });
    await canvas.locator('canvas').waitFor();
    await page.getByText('Loading…').waitFor({ state: 'detached' });
    assert.ok(asked.includes('/styles/positron'), `the style came through the program: ${asked}`);

    // The activity popover opens below the ring at the header's right end, by itself when a job
    // starts: the map's zoom buttons stay clear of it.
    await page.locator('.activity button').click();
    await page.getByRole('dialog', { name: 'Activity' }).waitFor();
    for (const name of ['Zoom in', 'Zoom out']) {
      const button = page.getByRole('button', { name, exact: true });
      const place = await button.boundingBox();
      const topmost = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest('button')?.getAttribute('aria-label') ?? null,
        [place.x + place.width / 2, place.y + place.height / 2]
      );
      assert.equal(topmost, name, `${name} lies under the activity popover`);
    }
    await shoot(page, 'map-activity-popover');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Activity' }).waitFor({ state: 'detached' });

    // Both photos sit at one place, so the view is centred on their cluster.
    const box = await canvas.boundingBox();
    const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const popup = page.getByRole('dialog', { name: 'Photos at this location' });
    await page.mouse.move(centre.x, centre.y - 40);
    await page.mouse.move(centre.x, centre.y, { steps: 4 });
    await popup.waitFor();
    await popup.getByText('1 of 2').waitFor();
    await shoot(page, 'map-cluster-preview');

    await page.mouse.click(centre.x, centre.y);
    await page.locator('[role="dialog"][data-pinned="true"]').waitFor();
    await page.keyboard.press('ArrowRight');
    await popup.getByText('2 of 2').waitFor();
    await popup.getByRole('button', { name: 'Open photo' }).waitFor();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'Photo viewer' }).waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('without the service or an offline map, the photos stay on a plain map that leads to the settings', async () => {
    tiles.closeAllConnections();
    await new Promise((closed) => tiles.close(closed));
    const context = await browser.newContext({ viewport: MAIN });
    const page = await context.newPage();
    await page.goto(program.pages.main);
    await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'map' })));
    await page.reload();
    // The dark style was never fetched, so no copy of it is kept.
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.reload();
    await page.getByText('The world map is not installed, so only your photos’ places are shown.').waitFor();
    assert.equal(await page.getByText('The map needs the internet.').count(), 0);
    await page.getByRole('button', { name: 'Open Map Settings' }).click();
    await page.getByRole('heading', { name: 'Map' }).waitFor();
    await page.getByText('Offline world map').waitFor();
    await page.getByText(/of 256\sMB/).waitFor();
    await context.close();
  });
});
