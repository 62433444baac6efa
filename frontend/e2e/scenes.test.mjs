// Scene tags from a model mirror, as a user sets them up: the mirror script serves the generated
// stand-ins of the published scene model's two files (the program that verifies against their
// digests runs), Settings downloads both, the first index makes the labels' vectors and tags a
// red photo as a dog (the stand-in image encoder's rule), and search finds it by that name in
// another language.
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, screenshotFolder, shoot, standInModelsProgramPath, startProgram } from './program.mjs';

const ROOT = join(import.meta.dirname, '../..');
const BUILD = join(ROOT, 'build');

let folder;
let mirror;
let browser;
let program;

// The mirror script serving its folder; resolves with its address once it listens.
function serveMirror(out, given) {
  const child = spawn(
    '/usr/bin/python3',
    [join(ROOT, 'scripts/model_mirror.py'), out, '--from', given, '--table', join(BUILD, 'test-models/model_files.tsv'), '--serve', '0'],
    { stdio: ['ignore', 'pipe', 'ignore'] }
  );
  return new Promise((found, failed) => {
    const timer = setTimeout(() => failed(new Error('the mirror printed no address')), 60_000);
    child.once('exit', (code) => failed(new Error(`the mirror ended with ${code}`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = / at (http:\/\/\S+)$/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      found({ url: match[1], stop: () => child.kill('SIGTERM') });
    });
  });
}

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), 'quillory-scenes-'));
  const given = join(folder, 'given');
  mkdirSync(given);
  // Every file the mirror publishes, so that it fetches nothing from the public sources.
  for (const file of readdirSync(join(BUILD, 'test-models/published'))) {
    copyFileSync(join(BUILD, 'test-models/published', file), join(given, file));
  }
  copyFileSync(join(BUILD, 'onnxruntime/onnxruntime-node-1.30.0.tgz'), join(given, 'onnxruntime-node-1.30.0.tgz'));
  mirror = await serveMirror(join(folder, 'mirror'), given);
  process.env.QUILLORY_MODELS_URL = mirror.url;

  browser = await launchChromium();
  program = await startProgram({ program: standInModelsProgramPath });
  const photos = ['red.jpg', 'pattern.jpg'].map((name) => join(folder, name));
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'color=c=0xdc1e1e:s=640x480', '-frames:v', '1', photos[0]]);
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=640x480', '-frames:v', '1', photos[1]]);
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  assert.equal((await call(page, 'library_create', { path: join(folder, 'library') })).kind, 'ready');
  await call(page, 'import_paths', { paths: photos, importerOffsetMinutes: 0, onEvent: null });
  await page.context().close();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  mirror?.stop();
  delete process.env.QUILLORY_MODELS_URL;
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe('scene tags', () => {
  test('Settings downloads the scene model from the mirror, the index tags the red photo, and search finds it', async () => {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true })).newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(program.pages.main);
    await page.getByRole('button', { name: 'Open settings' }).click();
    const scenes = page.locator('#settings-scenes');
    await scenes.getByText('0 items tagged · 2 waiting').waitFor();
    await scenes.getByRole('button', { name: 'Download' }).click();
    await scenes.getByText('Installed').waitFor({ timeout: 60_000 });

    await scenes.getByRole('button', { name: 'Index library' }).click();
    await scenes.getByText('2 items tagged · 0 waiting').waitFor({ timeout: 60_000 });
    await scenes.getByText('Everything is tagged.').waitFor();
    await scenes.scrollIntoViewIfNeeded();
    await shoot(page, 'settings-scenes-tagged');
    assert.deepEqual(await call(page, 'tags_library_list', { locale: 'en', selected: [] }).then((tags) => tags.map((tag) => tag.id)), ['dog']);

    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+f');
    const dialog = page.getByRole('dialog', { name: 'Search the library' });
    await dialog.getByRole('textbox').fill('Hund');
    await dialog.locator('.row', { hasText: 'red.jpg' }).waitFor();
    assert.equal(await dialog.locator('.row', { hasText: 'pattern.jpg' }).count(), 0);
    await shoot(page, 'search-scene-tag');
    assert.deepEqual(errors, []);
    await page.context().close();
  });
});
