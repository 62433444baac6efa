// Setting the models up from a mirror, as a new user does: the model server's address is saved
// in Settings (no variable), a language pack downloads from a loopback mirror of the generated
// stand-ins (the program that verifies against their digests runs), a pack the mirror lacks names
// the mirror's answer, and files copied into the store by hand with other bytes are shown as not
// the published ones before any scan. A program started with QUILLORY_MODELS_URL says the
// variable wins over the saved address.
import { copyFileSync, createReadStream, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { startOnePhotoLibrary } from './one-photo-library.mjs';
import { shoot, standInModelsProgramPath } from './program.mjs';

const BUILD = join(import.meta.dirname, '../../build');
// The mirror lacks the Chinese & Japanese recogniser.
const LACKING = 'ch_PP-OCRv5_rec_mobile.onnx';

let mirror;
let library;
let second;

// Every file of the test table at its server path, from the generated stand-ins and the runtime
// package; a file it lacks answers 404.
function startMirror() {
  const files = new Map();
  for (const line of readFileSync(join(BUILD, 'test-models/model_files.tsv'), 'utf8').split('\n')) {
    const [file, path] = line.split('\t');
    if (!path?.startsWith('/') || file === LACKING) continue;
    const runtime = file.endsWith('.tgz');
    files.set(path, runtime ? join(BUILD, 'onnxruntime', file) : join(BUILD, 'test-models/published', file));
  }
  const requested = [];
  const server = createServer((request, response) => {
    requested.push(request.url);
    const file = files.get(request.url);
    if (!file) return response.writeHead(404).end();
    response.writeHead(200, { 'content-length': statSync(file).size });
    createReadStream(file).pipe(response);
  });
  return new Promise((listening) =>
    server.listen(0, '127.0.0.1', () => listening({ url: `http://127.0.0.1:${server.address().port}`, requested, server }))
  );
}

const RUNTIME = join(BUILD, 'onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1');
const storeOf = (home) => join(home, 'config', 'quillory', 'onnx');

// Copies of other bytes under the face models' and the image encoder's names, as a user who
// copied the wrong files by hand leaves them.
function copiedByHand(home) {
  const store = storeOf(home);
  mkdirSync(store, { recursive: true });
  for (const file of ['scrfd_10g_bnkps.onnx', 'glintr100.onnx', 'clip-vit-b-32-vision-quantized.onnx']) {
    writeFileSync(join(store, file), `not the published ${file}`);
  }
}

async function openSettings(page, section) {
  await page.getByRole('button', { name: 'Open settings' }).click();
  const found = page.locator(`#settings-${section}`);
  await found.scrollIntoViewIfNeeded();
  return found;
}

before(async () => {
  delete process.env.QUILLORY_MODELS_URL;
  mirror = await startMirror();
  library = await startOnePhotoLibrary('quillory-model-setup-', 'photo.jpg', () => '', {
    program: standInModelsProgramPath,
    prepare: copiedByHand
  });
});

after(async () => {
  await library?.stop();
  await second?.stop();
  mirror?.server.close();
  delete process.env.QUILLORY_MODELS_URL;
});

describe('setting up the models', () => {
  test('People shows face models of other bytes as not the published ones, the sizes of the table and the public sources', async () => {
    const { context, page, errors } = await library.openMain();
    await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'people' })));
    await page.reload();
    const panel = page.locator('.setup');
    await panel
      .getByText('scrfd_10g_bnkps.onnx, glintr100.onnx are not the published files: download them again.')
      .waitFor();
    assert.equal(await page.getByRole('button', { name: 'Start scanning' }).count(), 0);
    // Both face models, and the runtime package the first download installs.
    await panel.getByText(/fetches two files \(278\u00a0MB\).* also installs the 114\u00a0MB recognition engine\./).waitFor();
    assert.equal(
      await panel.getByRole('link', { name: 'onnxruntime-node 1.30.0' }).getAttribute('href'),
      'https://www.npmjs.com/package/onnxruntime-node/v/1.30.0'
    );
    assert.equal(
      await panel.getByRole('link', { name: 'AuraFace' }).getAttribute('href'),
      'https://huggingface.co/fal/AuraFace-v1/tree/af6d057c9b0ec4071d4c49c80e3539258798b609'
    );
    await panel.getByText(/Models and the inference runtime.* Settings › Model downloads\./).scrollIntoViewIfNeeded();
    await shoot(page, 'people-setup-not-published');

    // With the runtime installed too, every file is there: still no scan is offered.
    copyFileSync(RUNTIME, join(storeOf(library.program.home), 'libonnxruntime.so.1'));
    await page.reload();
    await panel.getByText(/fetches two files \(278\u00a0MB\) into [^ ]+: the face detector/).waitFor();
    assert.equal(await panel.getByText(/recognition engine/).count(), 0);
    await panel.getByText('scrfd_10g_bnkps.onnx, glintr100.onnx are not the published files: download them again.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Start scanning' }).count(), 0);
    rmSync(join(storeOf(library.program.home), 'libonnxruntime.so.1'));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("Settings saves the mirror's address, a pack downloads from it, and a pack the mirror lacks names its answer", async () => {
    const { context, page, errors } = await library.openMain();
    const models = await openSettings(page, 'models');
    await models.getByText('Leave it empty for the built-in server, https://models.quillory.app.', { exact: false }).waitFor();
    const field = models.getByRole('textbox', { name: 'Model server' });
    await field.fill('mirror-host:8000');
    await models.getByRole('button', { name: 'Save' }).click();
    await models.getByRole('alert').getByText('mirror-host:8000 does not begin with http:// or https://').waitFor();
    await shoot(page, 'settings-model-server-refused');
    await field.fill(mirror.url);
    await models.getByRole('button', { name: 'Save' }).click();
    await models.getByText('Saved. The next download uses it.').waitFor();
    await page.waitForFunction(() => document.querySelector('#settings-models button[type="submit"]')?.disabled === true);
    const config = JSON.parse(readFileSync(join(library.program.home, 'config/quillory/config.json'), 'utf8'));
    assert.equal(config.models_url, mirror.url);
    await shoot(page, 'settings-model-server');

    const liveText = page.locator('#settings-live-text');
    await liveText.scrollIntoViewIfNeeded();
    await liveText.getByText(/The first download also installs the 118\u00a0MB recognition engine\./).waitFor();
    const packs = liveText.getByRole('list', { name: 'Live Text' }).getByRole('listitem');
    await packs.nth(0).getByText(/· 8\u00a0MB download$/).waitFor();
    await packs.nth(0).getByRole('button', { name: 'Download' }).click();
    await packs.nth(0).getByText('Installed').waitFor({ timeout: 60_000 });
    assert.ok(mirror.requested.includes('/ocr/pp-ocrv5-rapidocr-3.9.2/rec/latin_PP-OCRv5_rec_mobile.onnx'));

    await packs.nth(1).getByRole('button', { name: 'Download' }).click();
    const alert = liveText.getByRole('alert');
    await alert.getByText(`The model server answered 404 for ${LACKING} instead of sending it.`, { exact: false }).waitFor();
    await alert.getByText(`${mirror.url}/ocr/pp-ocrv5-rapidocr-3.9.2/rec/${LACKING} responded 404 Not Found`).waitFor();
    // Only the pack that failed offers to try again.
    assert.equal(await packs.nth(1).getByRole('button', { name: 'Try again' }).count(), 1);
    assert.equal(await packs.nth(2).getByRole('button', { name: 'Download' }).count(), 1);
    await shoot(page, 'settings-pack-lacking-on-mirror');

    // The image encoder copied by hand is not the published file, before any scan.
    const scenes = page.locator('#settings-scenes');
    await scenes.scrollIntoViewIfNeeded();
    await scenes.getByText(/· not the published file: download it again · 154\u00a0MB download$/).waitFor();
    assert.equal(await scenes.getByRole('button', { name: 'Download' }).isDisabled(), false);
    await shoot(page, 'settings-scenes-not-published');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a program started with QUILLORY_MODELS_URL says that the variable wins over the saved address', async () => {
    process.env.QUILLORY_MODELS_URL = 'http://127.0.0.1:9';
    second = await startOnePhotoLibrary('quillory-model-variable-', 'photo.jpg', () => '', {
      prepare: () => ({ models_url: mirror.url })
    });
    delete process.env.QUILLORY_MODELS_URL;
    const { context, page, errors } = await second.openMain();
    const models = await openSettings(page, 'models');
    assert.equal(await models.getByRole('textbox', { name: 'Model server' }).inputValue(), mirror.url);
    await models.getByRole('note').getByText(
      'Quillory was started with QUILLORY_MODELS_URL set to http://127.0.0.1:9: downloads come from there, not from the address above.'
    ).waitFor();
    await shoot(page, 'settings-model-server-variable');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
