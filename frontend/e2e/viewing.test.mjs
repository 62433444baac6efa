// The viewer, the information panel, video playback and the album screens of the real program in
// headless Chromium, on a library that the import command filled with real fixture files.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, startProgram } from './program.mjs';

const FIXTURES = join(import.meta.dirname, '../../../shared/fixtures/real');
const MAIN = { width: 1280, height: 800 };

// Three photos with their facts as the fixture manifest gives them, then the files the viewer
// and the video stage are tried with.
const PHOTOS = [
  {
    file: 'jpeg-iphone6-hdr-gps.jpg',
    make: 'Apple',
    model: 'iPhone 6',
    lens: 'iPhone 6 back camera 4.15mm f/2.2',
    place: 'Madrid, Spain',
    location: '40° 26′ 49.1″ N, 3° 43′ 29.1″ W',
    dimensions: '3264 × 2448'
  },
  {
    file: 'jpeg-panorama-360.jpg',
    make: 'SAMSUNG',
    model: 'SM-C200',
    lens: null,
    place: 'Saint Petersburg, Russia',
    location: '59° 50′ 27.0″ N, 30° 30′ 36.0″ E',
    dimensions: '500 × 250'
  },
  {
    file: 'tiff-canon-6d-gps.tif',
    make: 'Canon',
    model: 'Canon EOS 6D',
    lens: 'EF24-105mm f/4L IS USM',
    place: 'Cilaos, France',
    location: '21° 7′ 59.5″ S, 55° 28′ 36.4″ E',
    dimensions: '100 × 67'
  }
];
const PLAYABLE_VIDEO = 'mp4-portrait-h264.mp4';
const PROXY_VIDEO = '3gp-phone-h263.3gp';
const HEVC_VIDEO = 'mp4-hevc-small.mp4';
const HEIC_PHOTO = 'heic-iphone15pro-offset-gps.heic';

let browser;
let program;
let byName = new Map();

async function openMain(colorScheme = 'light', place = null) {
  const context = await browser.newContext({ viewport: MAIN, colorScheme, bypassCSP: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('console', (message) => {
    if (process.env.QUILLORY_E2E_CONSOLE) console.log(`[page ${message.type()}] ${message.text()}`);
  });
  await page.goto(program.pages.main);
  if (place) {
    await page.evaluate((stored) => localStorage.setItem('quillory:main-view', JSON.stringify(stored)), place);
    await page.reload();
  }
  return page;
}

async function shoot(page, name) {
  await page.screenshot({ path: join(screenshotFolder, `${name}.png`) });
}

// Watches every frame from now on: when the viewer first shows a picture (a decoded neighbour,
// the thumbnail or the original), when the original shows, and how many frames showed none.
async function watchFrames(page) {
  await page.evaluate(() => {
    const seen = { firstShown: null, fullShown: null, blankFrames: 0 };
    window.__viewerFrames = seen;
    let start = performance.now();
    // Timed from the input that opens or steps the viewer, once it reaches the page.
    for (const type of ['dblclick', 'keydown', 'click']) {
      addEventListener(type, () => (start = performance.now()), { capture: true, once: true });
    }
    const tick = () => {
      const viewer = document.querySelector('[role="dialog"][aria-label="Photo viewer"]');
      const full = viewer?.querySelector('img.photo.loaded');
      const picture = full ?? viewer?.querySelector('img.stand-in, canvas');
      if (viewer && !picture) seen.blankFrames++;
      if (picture && seen.firstShown === null) seen.firstShown = Math.round(performance.now() - start);
      if (full && seen.fullShown === null) seen.fullShown = Math.round(performance.now() - start);
      if (seen.fullShown === null) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

async function framesSeen(page) {
  await page.waitForFunction(() => window.__viewerFrames.fullShown !== null);
  return page.evaluate(() => window.__viewerFrames);
}

// The panel slides and the stage narrows or widens with it, the photo fitted anew at each step:
// at rest once no transition runs in the viewer and the stage's last size has been reported.
async function stageAtRest(page) {
  await page.waitForFunction(() =>
    document
      .querySelector('[role="dialog"][aria-label="Photo viewer"]')
      .getAnimations({ subtree: true })
      .every((animation) => !(animation instanceof CSSTransition))
  );
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

async function albumByName(page, name) {
  return (await call(page, 'albums_list')).find((album) => album.name === name);
}

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
  program = await startProgram();
  // A 24-megapixel JPEG for the viewer's timing, made here.
  const big = join(program.home, 'big-24mp.jpg');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=6000x4000', '-frames:v', '1', '-q:v', '3', big]);
  const page = await openMain();
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  const files = [...PHOTOS.map((photo) => join(FIXTURES, photo.file)), big, join(FIXTURES, PLAYABLE_VIDEO), join(FIXTURES, PROXY_VIDEO), join(FIXTURES, HEVC_VIDEO), join(FIXTURES, HEIC_PHOTO)];
  await call(page, 'import_paths', { paths: files, importerOffsetMinutes: 0, onEvent: null });
  const listed = await call(page, 'library_assets_page', { cursor: null, limit: 50 });
  for (const row of listed.rows) {
    const view = await call(page, 'library_asset_view', { id: row.id });
    byName.set(view.filename, view);
  }
  await page.context().close();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe('albums and the viewer', () => {
  const order = [...PHOTOS.map((photo) => photo.file), 'big-24mp.jpg', PLAYABLE_VIDEO, PROXY_VIDEO];

  test('the import catalogued every fixture', () => {
    assert.deepEqual(order.filter((name) => !byName.has(name)), []);
  });

  test('an album is created from the albums screen and filled, light and dark', async () => {
    const page = await openMain('light', { view: 'albums' });
    await page.getByRole('heading', { name: 'Albums', exact: true }).waitFor();
    await shoot(page, 'albums-empty-light');
    await page.getByRole('button', { name: 'New album' }).first().click();
    await page.getByPlaceholder('New album').fill('  Trips  ');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Trips' }).waitFor();
    await page.getByText('No photos yet. Drag photos here from the library to add them.').waitFor();
    const album = await albumByName(page, 'Trips');
    assert.ok(album, 'the album was created with the trimmed name');
    await call(page, 'albums_add_assets', { albumId: album.id, assetIds: order.map((name) => byName.get(name).id) });
    await page.reload();
    await page.locator('.tile').nth(order.length - 1).waitFor();
    await page.getByText(`${order.length} photos`).waitFor();
    await shoot(page, 'album-view-light');
    for (const scheme of ['light', 'dark']) {
      const other = await openMain(scheme, { view: 'albums' });
      await other.getByRole('button', { name: `Trips, ${order.length} photos` }).waitFor();
      await other.locator('.card img').first().waitFor();
      await shoot(other, `albums-list-${scheme}`);
      await other.context().close();
    }
    await page.context().close();
  });

  test('an album opens from its title as from its cover', async () => {
    const page = await openMain('light', { view: 'albums' });
    await page.locator('.card .name', { hasText: 'Trips' }).click();
    await page.getByRole('heading', { name: 'Trips' }).waitFor();
    await page.context().close();
  });

  test('the viewer opens a photo, zooms, pans and steps with the keys and the edges', async () => {
    const album = await (async () => {
      const probe = await openMain();
      const found = await albumByName(probe, 'Trips');
      await probe.context().close();
      return found;
    })();
    const page = await openMain('dark', { view: 'album', albumId: album.id });
    const bigTile = page.locator(`.tile[data-asset-id="${byName.get('big-24mp.jpg').id}"]`);
    await bigTile.waitFor();
    await watchFrames(page);
    await bigTile.dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.waitFor();
    await viewer.locator('img.photo.loaded').waitFor();
    const opening = await framesSeen(page);
    const original = await page.evaluate(() =>
      performance.getEntriesByType('resource').find((entry) => entry.name.includes('big-24mp.jpg'))
    );
    console.log(
      `viewer: 24 MP photo, stand-in after ${opening.firstShown} ms, original shown after ` +
        `${opening.fullShown} ms (original transferred in ${Math.round(original?.duration ?? -1)} ms, ` +
        `${original?.transferSize ?? '?'} bytes)`
    );

    const scaleOf = async () =>
      Number(/scale\(([\d.e-]+)\)/.exec(await viewer.locator('img.photo').getAttribute('style'))[1]);
    const fitted = await scaleOf();
    assert.ok(fitted < 0.2, `a 6000 × 4000 photo is fitted (${fitted})`);
    await page.keyboard.press('Control+=');
    const zoomed = await scaleOf();
    assert.ok(Math.abs(zoomed / fitted - Math.E) < 0.01, `the zoom key zooms by e (${fitted} to ${zoomed})`);
    const box = await viewer.locator('img.photo').boundingBox();
    await page.mouse.move(640, 400);
    await page.mouse.down();
    await page.mouse.move(540, 350, { steps: 4 });
    await page.mouse.up();
    const moved = await viewer.locator('img.photo').boundingBox();
    assert.ok(moved.x < box.x && moved.y < box.y, 'dragging pans the zoomed photo');
    await page.keyboard.press('Control+0');
    assert.equal(await scaleOf(), fitted);

    // The neighbour to the left was decoded ahead: stepping there shows it.
    await watchFrames(page);
    await page.keyboard.press('ArrowLeft');
    await viewer.locator('.toolbar .name', { hasText: 'tiff-canon-6d-gps.tif' }).waitFor();
    // A TIFF is not shown by the web view: the program's rendition of it is.
    await viewer.locator('img.photo.loaded').waitFor();
    assert.match(await viewer.locator('img.photo').getAttribute('src'), /^\/quillory-render\//);
    console.log(`viewer: step to a TIFF neighbour, ${(await framesSeen(page)).blankFrames} frames without a picture`);
    await watchFrames(page);
    await viewer.getByRole('button', { name: 'Next photo' }).click();
    await viewer.locator('.toolbar .name', { hasText: 'big-24mp.jpg' }).waitFor();
    await viewer.locator('img.photo.loaded').waitFor();
    console.log(`viewer: step back to the 24 MP photo, ${(await framesSeen(page)).blankFrames} frames without a picture`);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    await page.context().close();
  });

  test('a 12 MP HEIC shows sharp, decoded by the program at the size shown, its thumbnail standing in', async () => {
    const page = await openMain('dark');
    const tile = page.locator(`.tile[data-asset-id="${byName.get(HEIC_PHOTO).id}"]`);
    await tile.waitFor();
    await watchFrames(page);
    await tile.dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    const photo = viewer.locator('img.photo.loaded');
    await photo.waitFor();
    const frames = await framesSeen(page);
    assert.match(await photo.getAttribute('src'), /^\/quillory-render\//);
    const shown = await photo.evaluate((image) => ({
      natural: [image.naturalWidth, image.naturalHeight],
      box: [image.getBoundingClientRect().width, image.getBoundingClientRect().height]
    }));
    // Upright 3024 × 4032, fitted to the stage: the picture has the pixels of its place on the screen.
    assert.ok(shown.natural[1] > shown.natural[0], `upright (${shown.natural})`);
    assert.ok(Math.abs(shown.natural[1] - Math.round(shown.box[1])) <= 1, `drawn at the size shown (${JSON.stringify(shown)})`);
    assert.ok(shown.natural[1] > 512, 'sharper than the thumbnail');
    console.log(
      `viewer: 12 MP HEIC, thumbnail after ${frames.firstShown} ms, sharp rendition after ${frames.fullShown} ms ` +
        `(${shown.natural.join(' × ')} for a ${shown.box.map(Math.round).join(' × ')} place)`
    );
    await shoot(page, 'viewer-heic-dark');

    // Zoomed to 1:1 the picture is asked again at the photo's own size; the fitted one shows
    // until it has come, and a size already held is not asked again.
    const renders = () =>
      page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name).filter((name) => name.includes('/quillory-render/')));
    const before = await renders();
    const zoomedAt = Date.now();
    await viewer.locator('img.photo').dblclick();
    const sharpened = await page.waitForFunction(
      () => {
        const image = document.querySelector('[role="dialog"] img.photo');
        return image && image.naturalWidth >= 3024 ? [image.naturalWidth, image.naturalHeight] : null;
      },
      null,
      { timeout: 30000 }
    );
    const natural = await sharpened.jsonValue();
    assert.deepEqual(natural, [3024, 4032]);
    console.log(`viewer: 12 MP HEIC zoomed to 1:1, full-size picture after ${Date.now() - zoomedAt} ms`);
    assert.equal(await viewer.locator('img.photo.loaded').count(), 1, 'the photo stayed shown');
    const asked = (await renders()).slice(before.length);
    assert.equal(asked.length, 1, `one more picture asked (${asked})`);
    assert.match(asked[0], /edge=4032$/);
    // Back to the fit and to 1:1 again: nothing new is asked.
    await viewer.locator('img.photo').dblclick();
    await viewer.locator('img.photo').dblclick();
    await page.waitForTimeout(600);
    assert.equal((await renders()).length, before.length + 1);
    await shoot(page, 'viewer-heic-zoomed-dark');
    await page.context().close();
  });

  test('a picture that arrives after the viewer stepped on changes nothing', async () => {
    const page = await openMain();
    const heic = byName.get(HEIC_PHOTO).id;
    const tile = page.locator(`.tile[data-asset-id="${heic}"]`);
    await tile.waitFor();
    // The program's picture of the HEIC is held back, and so is every other photo's record: the
    // HEIC's picture arrives while the viewer waits for the record of the photo it stepped to.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let asked;
    const requested = new Promise((resolve) => (asked = resolve));
    await page.route('**/quillory-render/**', async (route) => {
      asked();
      await held;
      await route.continue();
    });
    await page.evaluate((shown) => {
      const send = WebSocket.prototype.send;
      window.__heldRecords = [];
      WebSocket.prototype.send = function (text) {
        if (window.__heldRecords && typeof text === 'string' && text.includes('"cmd":"library_asset_view"') && !text.includes(shown)) {
          window.__heldRecords.push(() => send.call(this, text));
          return;
        }
        return send.call(this, text);
      };
    }, heic);
    await tile.dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await requested;
    const photo = await viewer.locator('img.photo').elementHandle();
    const forward = !(await viewer.getByRole('button', { name: 'Next photo' }).isDisabled());
    await page.keyboard.press(forward ? 'ArrowRight' : 'ArrowLeft');
    await viewer.locator('img.photo').waitFor({ state: 'detached' });
    release();
    // The image left behind still loads, and reports to the handlers it had.
    await photo.evaluate((image) =>
      image.complete || new Promise((done) => ['load', 'error'].forEach((type) => image.addEventListener(type, done)))
    );
    assert.equal(await photo.evaluate((image) => image.naturalWidth > 0), true, 'the held picture came');
    await page.evaluate(() => {
      const held = window.__heldRecords;
      window.__heldRecords = null;
      held.forEach((send) => send());
    });
    await viewer.locator('img.photo.loaded, video').waitFor();
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('the information panel shows the camera, the place and the position of three photos', async () => {
    const page = await openMain();
    const album = await albumByName(page, 'Trips');
    await page.evaluate((id) => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'album', albumId: id })), album.id);
    await page.reload();
    await page.locator(`.tile[data-asset-id="${byName.get(PHOTOS[0].file).id}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await page.keyboard.press('i');
    const panel = viewer.getByRole('complementary', { name: 'Photo information' });
    const value = (label) => panel.locator('.row', { has: page.locator('dt', { hasText: new RegExp(`^${label}$`) }) }).locator('dd');
    for (const [index, photo] of PHOTOS.entries()) {
      if (index > 0) await page.keyboard.press('ArrowRight');
      await value('Filename').filter({ hasText: photo.file }).waitFor();
      assert.equal(await value('Camera make').innerText(), photo.make, photo.file);
      assert.equal(await value('Camera model').innerText(), photo.model, photo.file);
      if (photo.lens) assert.equal(await value('Lens').innerText(), photo.lens, photo.file);
      assert.equal(await value('Place').innerText(), photo.place, photo.file);
      assert.equal(await value('Location').innerText(), photo.location, photo.file);
      assert.equal(await value('Dimensions').innerText(), photo.dimensions, photo.file);
      if ((await value('Exposure').count()) > 0) assert.match(await value('Exposure').innerText(), /^(1\/\d+|\d+(\.\d)?) s$/);
      if (index === 0) {
        // The 3264 × 2448 photo fits the stage the panel leaves, beside it and not under it.
        await viewer.locator('img.photo.loaded').waitFor();
        const placed = async () => {
          const photo = await viewer.locator('img.photo').boundingBox();
          const beside = await viewer.locator('aside.panel').boundingBox();
          return { right: photo.x + photo.width, left: photo.x, panel: beside.x };
        };
        await stageAtRest(page);
        const open = await placed();
        assert.ok(open.right <= open.panel + 0.5, `the photo ends at ${open.right}, the panel begins at ${open.panel}`);
        assert.ok(Math.abs(open.left - (MAIN.width - 320 - open.right)) <= 1, `centred on the stage left (${JSON.stringify(open)})`);
        await shoot(page, 'viewer-info-light');
        await page.keyboard.press('i');
        await stageAtRest(page);
        const closed = await placed();
        assert.ok(Math.abs(closed.left - (MAIN.width - closed.right)) <= 1, `centred on the whole width again (${JSON.stringify(closed)})`);
        await page.keyboard.press('i');
      }
    }
    await page.context().close();
  });

  test('a video plays directly, and one the web view cannot play through its proxy', async () => {
    const page = await openMain('dark');
    const album = await albumByName(page, 'Trips');
    await page.evaluate((id) => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'album', albumId: id })), album.id);
    await page.reload();
    await page.locator(`.tile[data-asset-id="${byName.get(PLAYABLE_VIDEO).id}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.locator('video.ready').waitFor();
    assert.match(await viewer.locator('video').getAttribute('src'), /mp4-portrait-h264\.mp4$/);
    await viewer.getByRole('button', { name: 'Play', exact: true }).click();
    await viewer.getByRole('button', { name: 'Pause', exact: true }).waitFor();
    await shoot(page, 'viewer-video-dark');
    await page.keyboard.press('ArrowRight');
    await viewer.locator('.toolbar .name', { hasText: PROXY_VIDEO }).waitFor();
    await viewer.locator('video.ready').waitFor({ timeout: 60000 });
    const proxied = await viewer.locator('video').getAttribute('src');
    assert.doesNotMatch(proxied, /3gp-phone-h263\.3gp$/, 'the 3GP plays from its proxy');
    await page.context().close();
  });

  test('an HEVC video that Chromium cannot decode plays at once from an H.264 proxy', async () => {
    const page = await openMain('dark');
    const requests = [];
    page.on('request', (request) => requests.push(decodeURIComponent(request.url())));
    await page.locator(`.tile[data-asset-id="${byName.get(HEVC_VIDEO).id}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.locator('video.ready').waitFor({ timeout: 60000 });
    assert.doesNotMatch(await viewer.locator('video').getAttribute('src'), /mp4-hevc-small\.mp4$/);
    assert.deepEqual(requests.filter((url) => url.endsWith(HEVC_VIDEO)), [], 'the original is never handed to the engine');
    // A picture, not a black box: the decoded frame varies.
    await page.waitForFunction(() => {
      const video = document.querySelector('[role="dialog"] video');
      if (!video || video.videoWidth === 0 || video.readyState < 2) return false;
      const canvas = document.createElement('canvas');
      canvas.width = 27;
      canvas.height = 48;
      const context = canvas.getContext('2d');
      context.drawImage(video, 0, 0, canvas.width, canvas.height);
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let low = 255;
      let high = 0;
      for (let i = 0; i < data.length; i += 4) {
        low = Math.min(low, data[i + 1]);
        high = Math.max(high, data[i + 1]);
      }
      return high - low > 40;
    }, null, { timeout: 30000 });
    await page.context().close();
  });

  test('a portrait video fits the stage like a photo', async () => {
    const page = await openMain('dark');
    await page.locator(`.tile[data-asset-id="${byName.get(PLAYABLE_VIDEO).id}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.locator('video.ready').waitFor();
    // The viewer opens with a short zoom: measured during it, the stage is still scaled.
    await page.evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
          .map((animation) => animation.finished.catch(() => {}))
      )
    );
    const stage = await viewer.locator('.stage').first().boundingBox();
    const video = await viewer.locator('video').boundingBox();
    await shoot(page, 'viewer-video-portrait-dark');
    assert.ok(video.y >= stage.y - 0.5 && video.y + video.height <= stage.y + stage.height + 0.5,
      `the 464 × 848 video (${JSON.stringify(video)}) lies within the stage (${JSON.stringify(stage)})`);
    assert.ok(Math.abs(video.width / video.height - 464 / 848) < 0.01, 'at its own aspect ratio');
    assert.ok(Math.abs(video.height - Math.min(stage.height, 848)) < 1, 'as tall as the stage allows');
    await page.context().close();
  });

  test('a smart album shows the photos its rule matches', async () => {
    const page = await openMain();
    const rule = { version: 1, root: { kind: 'predicate', field: 'filename', op: 'starts_with', value: 'jpeg-' } };
    const smart = await call(page, 'albums_create_smart', { name: 'JPEG fixtures', rule });
    await page.evaluate((id) => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'album', albumId: id })), smart.id);
    await page.reload();
    await page.getByRole('heading', { name: 'JPEG fixtures' }).waitFor();
    await page.locator('.tile').nth(1).waitFor();
    assert.equal(await page.locator('.tile').count(), 2);
    await page.getByText('2 photos').waitFor();
    await page.getByRole('button', { name: 'Back to albums' }).click();
    await page.getByRole('button', { name: 'JPEG fixtures, Smart album' }).waitFor();
    await page.context().close();
  });

  test('search lists albums and photos as you type and opens a result of each group', async () => {
    for (const scheme of ['light', 'dark']) {
      const page = await openMain(scheme, { view: 'albums' });
      await page.getByRole('heading', { name: 'Albums', exact: true }).waitFor();
      await page.keyboard.press('Control+f');
      const dialog = page.getByRole('dialog', { name: 'Search the library' });
      await dialog.getByPlaceholder('Search photos, people, places, albums…').fill('jpeg');
      await dialog.locator('h3', { hasText: 'Albums' }).waitFor();
      await dialog.locator('h3', { hasText: 'Photos' }).waitFor();
      await dialog.locator('.row', { hasText: 'jpeg-iphone6-hdr-gps.jpg' }).waitFor();
      await shoot(page, `search-${scheme}`);
      if (scheme === 'dark') {
        await page.context().close();
        continue;
      }
      // The first row is highlighted; Enter opens that album.
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached' });
      await page.getByRole('heading', { name: 'JPEG fixtures' }).waitFor();
      await page.keyboard.press('Control+f');
      await dialog.getByRole('textbox').fill('panorama');
      await dialog.locator('.row', { hasText: 'jpeg-panorama-360.jpg' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await page.locator('.views').getAttribute('data-view'), 'library');
      await page.context().close();
    }
  });

  test('in a German interface, Deutschland and Berlin find the Berlin photo, whose panel shows its place', async () => {
    const page = await openMain();
    await page.evaluate(() => localStorage.setItem('quillory:locale', 'de'));
    await page.reload();
    const tile = page.locator(`.tile[data-asset-id="${byName.get(HEIC_PHOTO).id}"]`);
    await tile.waitFor();
    await page.keyboard.press('Control+f');
    const dialog = page.getByRole('dialog', { name: 'Mediathek durchsuchen' });
    const field = dialog.getByPlaceholder('Fotos, Personen, Orte, Alben suchen …');
    await field.fill('Deutschland');
    await dialog.locator('.row', { hasText: HEIC_PHOTO }).waitFor();
    await field.fill('Berlin');
    await dialog.locator('section', { has: page.locator('h3', { hasText: 'Orte' }) }).getByText('Berlin, Germany').waitFor();
    const photo = dialog.locator('section', { has: page.locator('h3', { hasText: 'Fotos' }) }).locator('.row', { hasText: HEIC_PHOTO });
    await photo.waitFor();
    await shoot(page, 'search-place-de');
    await photo.click();
    await dialog.waitFor({ state: 'detached' });
    await tile.dblclick();
    await page.getByRole('dialog', { name: 'Fotoanzeige' }).waitFor();
    await page.keyboard.press('i');
    const panel = page.getByRole('complementary', { name: 'Fotoinformationen' });
    const place = panel.locator('.row', { has: page.locator('dt', { hasText: /^Ortsname$/ }) }).locator('dd');
    assert.equal(await place.innerText(), 'Berlin, Germany');
    // The panel slides in: shot once it stands.
    await panel.evaluate((element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    await shoot(page, 'viewer-info-place-de');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('an album is reordered, given a key photo, renamed and deleted', async () => {
    const page = await openMain();
    const album = await albumByName(page, 'Trips');
    await page.evaluate((id) => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'album', albumId: id })), album.id);
    await page.reload();
    const tiles = page.locator('.tile');
    await tiles.nth(2).waitFor();
    const first = await tiles.nth(0).getAttribute('data-asset-id');
    await tiles.nth(0).dragTo(tiles.nth(2));
    await page.waitForFunction((id) => document.querySelectorAll('.tile')[2]?.getAttribute('data-asset-id') === id, first);
    const page1 = await call(page, 'albums_assets_page', { albumId: album.id, cursor: null, limit: 10 });
    assert.equal(page1.rows[2].id, first, 'the new order is the album’s');

    await tiles.nth(1).click();
    await tiles.nth(1).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Set as Key Photo' }).click();
    await page.getByText('Set as key photo').waitFor();
    const keyed = await albumByName(page, 'Trips');
    assert.equal(keyed.cover_asset_id, await tiles.nth(1).getAttribute('data-asset-id'));

    await page.getByRole('button', { name: 'Rename album' }).click();
    await page.getByLabel('Album name').fill('Summer trips');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Summer trips' }).waitFor();
    assert.ok(await albumByName(page, 'Summer trips'));

    await page.getByRole('button', { name: 'Delete album' }).click();
    await page.getByRole('alertdialog').getByText('Delete album “Summer trips”?').waitFor();
    await shoot(page, 'album-delete-light');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete album' }).click();
    await page.getByRole('heading', { name: 'Albums', exact: true }).waitFor();
    assert.equal(await albumByName(page, 'Summer trips'), undefined);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a photo deleted in the viewer leaves the library grid behind it', async () => {
    const page = await openMain();
    const gone = byName.get(PHOTOS[2].file).id;
    await page.locator(`.tile[data-asset-id="${gone}"]`).dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.getByRole('button', { name: 'Delete photo', exact: true }).click();
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    await page.locator(`.tile[data-asset-id="${gone}"]`).waitFor({ state: 'detached' });
    await page.context().close();
  });
});
