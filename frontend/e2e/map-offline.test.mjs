// The map of the real program without the internet: no tile service answers (its address is a
// closed loopback port). With no offline world map the fixtures' located photos still show on a
// plain map that says the world map is not installed; once the world map that the build made is
// installed from a mirror on a loopback port, land and water are drawn from it.
import { readFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { createServer as createHttpServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, programPath, screenshotFolder, shoot, startProgram } from './program.mjs';

const FIXTURES = join(import.meta.dirname, '../../../shared/fixtures/real');
const PACK = join(programPath, '..', 'basemap', 'world-basemap.sqlite');
const PACK_PATH = '/map/world-basemap-2026.10/world-basemap.sqlite';
const MAIN = { width: 1280, height: 800 };

let browser;
let program;
let mirror;
let located = 0;

// The fixtures whose manifest row reads a position ("GPS 50.04774,8.57236"), videos and sidecars
// aside: the located photos.
function locatedPhotos() {
  const rows = readFileSync(join(FIXTURES, 'MANIFEST.md'), 'utf8').split('\n');
  const files = [];
  for (const row of rows) {
    const match = /^\| `([^`]+)` .*\bGPS -?\d/.exec(row);
    if (match && !/\.(mov|mp4|xmp)$/i.test(match[1])) files.push(match[1]);
  }
  return files;
}

async function closedPort() {
  const server = createServer();
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  const { port } = server.address();
  await new Promise((closed) => server.close(closed));
  return port;
}

async function openMap(colorScheme = 'light') {
  const context = await browser.newContext({ viewport: MAIN, colorScheme, bypassCSP: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(program.pages.main);
  await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'map' })));
  await page.reload();
  await page.getByText(`${located} photos with location`).waitFor();
  return page;
}

// How many pixels of the map area have each of the given colours (within a small tolerance).
async function colourCounts(page, colours) {
  const canvas = page.getByRole('region', { name: 'Map of geo-tagged photos' });
  const png = (await canvas.screenshot()).toString('base64');
  return page.evaluate(
    async ([data, wanted]) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const surface = new OffscreenCanvas(image.width, image.height);
      const context = surface.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const counts = wanted.map(() => 0);
      for (let i = 0; i < pixels.length; i += 4) {
        wanted.forEach(([r, g, b], k) => {
          if (Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) <= 12) counts[k]++;
        });
      }
      return { counts, total: pixels.length / 4 };
    },
    [png, colours]
  );
}

// The photo circles on the map: connected areas of the light theme's fill (92% over the plain
// background), each with its centre and size in the map area's pixels: solid discs only, not the
// controls' icons or the letters of a text.
async function photoCircles(page) {
  const canvas = page.getByRole('region', { name: 'Map of geo-tagged photos' });
  const png = (await canvas.screenshot()).toString('base64');
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const { width, height } = image;
    const surface = new OffscreenCanvas(width, height);
    const context = surface.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, width, height).data;
    const fill = (i) => Math.abs(pixels[i * 4] - 45) + Math.abs(pixels[i * 4 + 1] - 45) + Math.abs(pixels[i * 4 + 2] - 47) <= 24;
    const seen = new Uint8Array(width * height);
    const circles = [];
    for (let start = 0; start < width * height; start++) {
      if (seen[start] || !fill(start)) continue;
      let [minX, minY, maxX, maxY] = [width, height, 0, 0];
      const stack = [start];
      seen[start] = 1;
      let area = 0;
      while (stack.length > 0) {
        const at = stack.pop();
        area++;
        const x = at % width;
        const y = (at - x) / width;
        [minX, minY, maxX, maxY] = [Math.min(minX, x), Math.min(minY, y), Math.max(maxX, x), Math.max(maxY, y)];
        for (const next of [at - 1, at + 1, at - width, at + width]) {
          if (next >= 0 && next < width * height && !seen[next] && fill(next)) {
            seen[next] = 1;
            stack.push(next);
          }
        }
      }
      const size = maxX - minX + 1;
      if (size >= 8 && area >= 0.6 * size * size) circles.push({ x: (minX + maxX) / 2, y: (minY + maxY) / 2, size });
    }
    return circles;
  }, png);
}

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  const pack = readFileSync(PACK);
  mirror = createHttpServer((request, response) => {
    if (request.url !== PACK_PATH) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': pack.length });
    response.end(pack);
  });
  await new Promise((listening) => mirror.listen(0, '127.0.0.1', listening));
  process.env.QUILLORY_MODELS_URL = `http://127.0.0.1:${mirror.address().port}`;
  process.env.QUILLORY_MAP_TILES_URL = `http://127.0.0.1:${await closedPort()}`;
  browser = await launchChromium();
  program = await startProgram();
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  const photos = locatedPhotos().map((file) => join(FIXTURES, file));
  await call(page, 'import_paths', { paths: photos, importerOffsetMinutes: 0, onEvent: null });
  located = (await call(page, 'albums_geo_points')).length;
  assert.ok(located >= 15, `the fixtures' located photos were imported: ${located} of ${photos.length}`);
  await page.context().close();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  mirror?.close();
  delete process.env.QUILLORY_MODELS_URL;
  delete process.env.QUILLORY_MAP_TILES_URL;
});

describe('the map offline', () => {
  test('without the world map, the photos show on a plain map that leads to the settings', async () => {
    const page = await openMap();
    await page.getByText('The world map is not installed, so only your photos’ places are shown.').waitFor();
    assert.equal(await page.getByText('The map needs the internet.').count(), 0);
    await page.getByText('Loading…').waitFor({ state: 'detached' });
    // Clusters and points in the light theme's fill (92% over the plain background).
    await page.waitForTimeout(500);
    await shoot(page, 'map-offline-no-pack');
    const { counts } = await colourCounts(page, [[45, 45, 47], [230, 232, 235]]);
    assert.ok(counts[0] > 300, `photo circles are drawn: ${counts[0]} pixels`);
    assert.ok(counts[1] > 100_000, `the plain background is drawn: ${counts[1]} pixels`);

    // A single photo (a small circle) previews on hover and opens on click.
    const circles = await photoCircles(page);
    const single = circles.find((circle) => circle.size <= 16);
    assert.ok(single, `a single photo's circle among ${JSON.stringify(circles)}`);
    const box = await page.getByRole('region', { name: 'Map of geo-tagged photos' }).boundingBox();
    await page.mouse.move(box.x + single.x - 30, box.y + single.y - 30);
    await page.mouse.move(box.x + single.x, box.y + single.y, { steps: 4 });
    await page.getByRole('dialog', { name: 'Photo preview' }).waitFor();
    await page.mouse.click(box.x + single.x, box.y + single.y);
    await page.locator('[role="dialog"][data-pinned="true"]').getByRole('button', { name: 'Open photo' }).click();
    await page.getByRole('dialog', { name: 'Photo viewer' }).waitFor();
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Open Map Settings' }).click();
    await page.getByText('Offline world map').waitFor();
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('the world map installed from a mirror draws land and water with no service', async () => {
    const page = await openMap();
    await page.getByRole('button', { name: 'Open Map Settings' }).click();
    const row = page.getByText('Offline world map').locator('xpath=ancestor::*[.//button][1]');
    await row.getByRole('button', { name: 'Download' }).click();
    await row.getByText('Installed').waitFor({ timeout: 60_000 });

    await call(page, 'map_storage_status');
    const [styleText, tileBytes] = await page.evaluate(async () => {
      const { invoke } = window.quilloryIpc;
      const style = await invoke('map_resource', { path: 'styles/positron' });
      const tile = await invoke('map_resource', { path: 'planet/world-basemap/3/4/2.pbf' });
      return [new TextDecoder().decode(style), tile.byteLength];
    });
    assert.equal(JSON.parse(styleText).sources.openmaptiles.url, 'quillory-map://planet');
    assert.ok(tileBytes > 1000, `a zoom-3 tile: ${tileBytes} bytes`);

    await page.reload();
    await page.getByText(`${located} photos with location`).waitFor();
    await page.getByText('Loading…').waitFor({ state: 'detached' });
    await page.waitForTimeout(1500);
    await shoot(page, 'map-offline-world-map');
    assert.equal(await page.getByText('The world map is not installed, so only your photos’ places are shown.').count(), 0);
    // The pack's light style: land #f2efe9, water #c4d6e2.
    const { counts, total } = await colourCounts(page, [[242, 239, 233], [196, 214, 226]]);
    assert.ok(counts[0] > total / 20, `land is drawn: ${counts[0]} of ${total} pixels`);
    assert.ok(counts[1] > total / 20, `water is drawn: ${counts[1]} of ${total} pixels`);
    await page.context().close();
  });
});
