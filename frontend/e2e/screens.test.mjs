// The splash and the library status screens of the real program in headless Chromium, through
// the interface's own command client; screenshots of each, light and dark.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, openWindow, screenshotFolder, shoot, startProgram } from './program.mjs';

const SPLASH = { width: 600, height: 400 };
const MAIN = { width: 1280, height: 800 };
const SCHEMES = ['light', 'dark'];

let browser;

before(async () => {
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
});

/**
 * Waits until the main page has its library status. A failed status read fails the tests that
 * need it, with the page's own message, instead of letting each of them time out.
 */
async function expectLibraryStatus(program) {
  const main = await openWindow(browser, program.pages.main, MAIN);
  const answered = main.locator('main:not(.opening)');
  const failed = () => main.errors.find((text) => text.startsWith('[library] failed to read the library status'));
  for (let waited = 0; waited < 10000 && !failed(); waited += 100) {
    if ((await answered.count()) > 0) break;
    await main.waitForTimeout(100);
  }
  const reason = failed();
  await main.context().close();
  assert.equal(reason, undefined, 'the main page could not read the library status');
}

/** The visible text of the splash's step rows, one line per row. */
function stepRows(splash) {
  return splash.locator('ol.steps li').allInnerTexts();
}

describe('first start without a library', () => {
  let program;
  before(async () => {
    program = await startProgram();
    await expectLibraryStatus(program);
  });

  test('both pages render: the splash its wordmark and version, the main page a screen', async () => {
    const splash = await openWindow(browser, program.pages.splash, SPLASH);
    await splash.locator('img.wordmark').waitFor();
    await splash.locator('.version', { hasText: '2026.12.0' }).waitFor();
    const main = await openWindow(browser, program.pages.main, MAIN);
    await main.locator('main').first().waitFor();
    assert.deepEqual(main.errors.filter((text) => !text.startsWith('[')), []);
    await splash.context().close();
    await main.context().close();
  });
  after(async () => {
    await program?.stop();
  });

  test('screenshots of the splash after hand-over, light and dark', async () => {
    for (const scheme of SCHEMES) {
      const splash = await openWindow(browser, program.pages.splash, SPLASH, scheme);
      await splash.locator('ol.steps li').nth(4).waitFor();
      await splash.locator('path.live.poured').nth(4).waitFor({ state: 'attached' });
      await splash.waitForTimeout(900);
      const wordmark = await splash.locator('img.wordmark').getAttribute('src');
      assert.equal(wordmark, scheme === 'dark' ? '/brand/wordmark-dark.svg' : '/brand/wordmark.svg');
      await shoot(splash, `splash-${scheme}`);
      await splash.context().close();
    }
  });

  test('the welcome screen suggests the default location, light and dark', async () => {
    for (const scheme of SCHEMES) {
      const main = await openWindow(browser, program.pages.main, MAIN, scheme);
      await main.getByRole('heading', { name: 'Welcome.' }).waitFor();
      assert.equal(await main.locator('.well .path').innerText(), join(program.home, 'Quillory Library'));
      await shoot(main, `welcome-${scheme}`);
      await main.context().close();
    }
  });

  test('a chosen language is kept under its key; damaged stored values fall back', async () => {
    const main = await openWindow(browser, program.pages.main, MAIN);
    await main.getByRole('heading', { name: 'Welcome.' }).waitFor();
    await main.getByRole('combobox', { name: 'Language' }).click();
    await main.getByRole('option', { name: 'Deutsch' }).click();
    await main.getByRole('heading', { name: 'Willkommen.' }).waitFor();
    assert.equal(await main.evaluate(() => document.documentElement.lang), 'de');

    await main.reload();
    await main.getByRole('heading', { name: 'Willkommen.' }).waitFor();
    const keys = await main.evaluate(() => Object.keys(localStorage));
    assert.ok(keys.length > 0 && keys.every((key) => key.startsWith('quillory:')), keys.join(', '));

    await main.evaluate(() => {
      localStorage.setItem('quillory:locale', 'DE');
      localStorage.setItem('quillory:main-view', '{"view":');
      localStorage.setItem('quillory:update-dismissed-version', '');
    });
    await main.reload();
    await main.getByRole('heading', { name: 'Welcome.' }).waitFor();
    assert.deepEqual(main.errors.filter((text) => !text.startsWith('[')), []);
    await main.context().close();
  });

  test('Create library creates it in the suggested folder and opens the main screen', async () => {
    const main = await openWindow(browser, program.pages.main, MAIN);
    await main.getByRole('button', { name: 'Create library' }).click();
    await main.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
    assert.ok(existsSync(join(program.home, 'Quillory Library', '.quillory', 'library.json')));
    await main.context().close();

    for (const scheme of SCHEMES) {
      const reopened = await openWindow(browser, program.pages.main, MAIN, scheme);
      await reopened.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
      await reopened.waitForTimeout(300);
      await shoot(reopened, `library-empty-${scheme}`);
      await reopened.context().close();
    }
  });

  test('the crash-report prompt shows once a service is set, and once answered with Not now, stays away', async () => {
    const main = await openWindow(browser, program.pages.main, MAIN);
    const prompt = main.getByRole('region', { name: 'Help fix crashes? Reports name the error, never your photos.' });
    await main.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
    await main.waitForTimeout(500);
    assert.equal(await prompt.count(), 0, 'no offer while no service is set');
    // A closed loopback port: nothing is sent while the prompt is unanswered anyway.
    const setup = await (await browser.newContext({ bypassCSP: true })).newPage();
    await setup.goto(program.pages.main);
    await call(setup, 'service_address_set', { service: 'crash', address: 'http://127.0.0.1:9' });
    await setup.context().close();
    await main.reload();
    await prompt.waitFor({ timeout: 15000 });
    await prompt.getByRole('button', { name: 'Not now' }).click();
    await prompt.waitFor({ state: 'detached' });
    await main.reload();
    await main.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
    await main.waitForTimeout(500);
    assert.equal(await prompt.count(), 0);
    await main.context().close();
  });
});

// A program of its own: once the boot is ready, the program hands over by itself after two
// whole seconds, so the splash must be watching from the start to be the one that hands over.
describe('hand-over from the splash', () => {
  let program;
  before(async () => {
    program = await startProgram();
  });
  after(async () => {
    await program?.stop();
  });

  test('the splash shows the steps, skips the library ones and hands over', async () => {
    const splash = await openWindow(browser, program.pages.splash, SPLASH);
    await splash.locator('ol.steps li').first().waitFor();
    const main = await openWindow(browser, program.pages.main, MAIN);
    await main.getByRole('heading', { name: 'Welcome.' }).waitFor();

    await splash.locator('.card.closing').waitFor({ timeout: 10000 });
    const rows = (await stepRows(splash)).map((row) => row.replace(/\s+/g, ' ').trim());
    assert.deepEqual(rows, [
      'Starting Quillory',
      'Opening your library Not needed',
      'Updating the library database Not needed',
      'Repairing photo details Not needed',
      'Loading albums and settings Not needed'
    ]);
    await splash.waitForTimeout(400);
    assert.deepEqual(splash.errors, []);
    assert.match(await splash.locator('.version').innerText(), /2026\.12\.0/);
    await splash.context().close();
    await main.context().close();
  });
});

describe('a configured folder that has gone', () => {
  let program;
  before(async () => {
    program = await startProgram({ prepare: (home) => ({ library_root: join(home, 'Photos Library') }) });
    await expectLibraryStatus(program);
  });
  after(async () => {
    await program?.stop();
  });

  test('shows the locate screen with the folder last used, light and dark', async () => {
    for (const scheme of SCHEMES) {
      const main = await openWindow(browser, program.pages.main, MAIN, scheme);
      await main.getByRole('heading', { name: 'Library not found' }).waitFor();
      assert.equal(await main.locator('.inline-path').innerText(), join(program.home, 'Photos Library'));
      await shoot(main, `locate-${scheme}`);
      await main.context().close();
    }
  });
});

// A share that is not mounted leaves its mount point: an empty folder where the library was.
describe('a configured folder that holds no library', () => {
  let program;
  before(async () => {
    program = await startProgram({
      prepare: (home) => {
        mkdirSync(join(home, 'Share'));
        return { library_root: join(home, 'Share') };
      }
    });
    await expectLibraryStatus(program);
  });
  after(async () => {
    await program?.stop();
  });

  test('says the library cannot be found there rather than offering a new one, light and dark', async () => {
    for (const scheme of SCHEMES) {
      const main = await openWindow(browser, program.pages.main, MAIN, scheme);
      await main.getByRole('heading', { name: 'Library not found' }).waitFor();
      assert.equal(await main.locator('.inline-path').innerText(), join(program.home, 'Share'));
      await shoot(main, `locate-empty-folder-${scheme}`);
      await main.context().close();
    }
  });
});

describe('a library of another schema version', () => {
  let program;
  before(async () => {
    program = await startProgram({
      prepare: (home) => {
        const root = join(home, 'Old Library');
        mkdirSync(join(root, '.quillory'), { recursive: true });
        writeFileSync(
          join(root, '.quillory', 'library.json'),
          JSON.stringify({ schema_version: 7, library_uuid: '3f2b8c1e-4d5a-4b6c-8d7e-9f0a1b2c3d4e' })
        );
        return { library_root: root };
      }
    });
    await expectLibraryStatus(program);
  });
  after(async () => {
    await program?.stop();
  });

  test('says so and names the version, light and dark', async () => {
    for (const scheme of SCHEMES) {
      const main = await openWindow(browser, program.pages.main, MAIN, scheme);
      await main.getByRole('heading', { name: 'This library isn’t compatible' }).waitFor();
      assert.equal(await main.locator('code.inline-path').innerText(), '7');
      await shoot(main, `incompatible-${scheme}`);
      await main.context().close();
    }
  });
});

describe('a library already open in another instance', () => {
  let first;
  let second;
  after(async () => {
    await second?.stop();
    await first?.stop();
  });

  test('the second instance’s splash says so and what to do', async () => {
    first = await startProgram();
    const root = join(first.home, 'Shared Library');
    const page = await (await browser.newContext({ viewport: MAIN, bypassCSP: true })).newPage();
    await page.goto(first.pages.main);
    assert.equal((await call(page, 'library_create', { path: root })).kind, 'ready');
    // The same user starts the program again: same per-user and per-computer folders.
    second = await startProgram({ home: first.home });
    const main = await openWindow(browser, second.pages.main, MAIN);
    const splash = await openWindow(browser, second.pages.splash, SPLASH);
    const failure = splash.getByRole('alert');
    await failure.waitFor({ timeout: 20000 });
    assert.match(
      await failure.innerText(),
      /This library is already open in another Quillory window\. Switch to that window, or quit it and try again\./
    );
    await shoot(splash, 'splash-library-in-use-light');

    // Its main page says the same, with the same actions, instead of opening for ever.
    const told = main.getByRole('alert');
    await told.waitFor({ timeout: 20000 });
    assert.equal(await told.innerText(), await splash.getByRole('alert').locator('p').innerText());
    assert.equal(await main.evaluate(() => document.activeElement?.textContent?.trim()), 'Try again');
    await main.getByRole('button', { name: 'Quit Quillory' }).waitFor();
    await shoot(main, 'main-library-in-use-light');
    await main.getByRole('button', { name: 'Try again' }).click();
    await main.getByRole('alert').waitFor({ timeout: 20000 });
    await main.getByRole('button', { name: 'Quit Quillory' }).click();
    const ended = async () => {
      for (let waited = 0; waited < 10000; waited += 100) {
        try {
          process.kill(second.pid, 0);
        } catch {
          return true;
        }
        await main.waitForTimeout(100);
      }
      return false;
    };
    assert.ok(await ended(), 'Quit Quillory ended the second instance');
    // Without a window that closes, the page says that the program has ended.
    await main.getByRole('status').filter({ hasText: 'Quillory has quit. You can close this page.' }).waitFor();
    assert.equal(await main.getByRole('button', { name: 'Quit Quillory' }).count(), 0);
    for (const opened of [page, main, splash]) await opened.context().close();
  });
});

describe('a main window that never reports', () => {
  let program;
  before(async () => {
    program = await startProgram();
  });
  after(async () => {
    await program?.stop();
  });

  test('the splash names the failure and offers to try again, light and dark', async () => {
    // Only the splash opens: the watchdog fails the first step after 15 s.
    const splash = await openWindow(browser, program.pages.splash, SPLASH);
    await splash.locator('ol.steps li').first().waitFor();
    const failure = splash.getByRole('alert');
    await failure.waitFor({ timeout: 25000 });
    assert.match(await failure.innerText(), /Quillory’s window didn’t open\. Try again, or quit and reopen Quillory\./);
    const focused = await splash.evaluate(() => document.activeElement?.textContent?.trim());
    assert.equal(focused, 'Try again');
    assert.equal(await splash.locator('ol.steps li').count(), 1);
    await shoot(splash, 'splash-failed-light');
    await splash.context().close();

    const dark = await openWindow(browser, program.pages.splash, SPLASH, 'dark');
    await dark.getByRole('alert').waitFor();
    await dark.waitForTimeout(900);
    await shoot(dark, 'splash-failed-dark');
    await dark.context().close();
  });
});
