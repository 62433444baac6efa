// The real program, started headless, driven from headless Chromium through the interface's
// own command client. Run with `node --test e2e/` from frontend/ after the program is built;
// QUILLORY_BIN names the program (default: ../build/quillory).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { clientScript } from './page-client.mjs';
import { launchChromium, startProgram } from './program.mjs';

let program;
let pages;
let browser;

/** A page of the program with the command client loaded into it. */
async function openPage(url) {
  // The page's policy admits only the built scripts; the test's own client script is extra.
  const context = await browser.newContext({ bypassCSP: true });
  const page = await context.newPage();
  const response = await page.goto(url);
  assert.equal(response.status(), 200);
  await page.addScriptTag({ content: await clientScript() });
  return page;
}

before(async () => {
  program = await startProgram();
  pages = program.pages;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('the main page serves its policy and its cookie', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(pages.main);
  const headers = response.headers();
  assert.match(headers['content-security-policy'], /script-src 'self'/);
  assert.equal(headers['access-control-allow-origin'], undefined);
  const cookies = await context.cookies();
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, 'Strict');
  await context.close();
});

test('two programs open in one browser keep their own cookies', async () => {
  const second = await startProgram();
  const context = await browser.newContext();
  try {
    const first = await context.newPage();
    await first.goto(pages.main);
    const other = await context.newPage();
    await other.goto(second.pages.main);
    const names = (await context.cookies()).map((cookie) => cookie.name).sort();
    const ports = [new URL(pages.main).port, new URL(second.pages.main).port];
    assert.deepEqual(names, ports.map((port) => `quillory_session_${port}`).sort());
    // What each page asks of its own program after both have loaded.
    for (const page of [first, other]) {
      assert.equal(await page.evaluate(() => fetch('/favicon.svg').then((answer) => answer.status)), 200, page.url());
    }
  } finally {
    await context.close();
    await second.stop();
  }
});

test('a command the dispatcher answers resolves through the command client', async () => {
  const page = await openPage(pages.main);
  const theme = await page.evaluate(() => window.quilloryIpc.invoke('app_theme_get'));
  assert.equal(theme, 'system');
  await page.context().close();
});

test('an unknown command rejects with its text', async () => {
  const page = await openPage(pages.main);
  const failures = await page.evaluate(async () => {
    const reason = (promise) => promise.then(() => 'resolved', (error) => error);
    return [await reason(window.quilloryIpc.invoke('no_such_command'))];
  });
  assert.equal(failures[0], 'command no_such_command not found');
  await page.context().close();
});

test('the splash page reads the version and nothing else of the shell', async () => {
  const page = await openPage(pages.splash);
  const answers = await page.evaluate(async () => [
    await window.quilloryIpc.appVersion(),
    await window.quilloryIpc.invoke('app:name').catch((error) => error)
  ]);
  assert.deepEqual(answers, ['2026.12.0', 'app:name is not allowed on the splash window']);
  await page.context().close();
});

test('a socket from another origin is refused', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto('about:blank');
  const token = new URL(pages.main).searchParams.get('token');
  const port = new URL(pages.main).port;
  const outcome = await page.evaluate(
    ({ port, token }) =>
      new Promise((done) => {
        const socket = new WebSocket(`ws://127.0.0.1:${port}/ipc?token=${token}`);
        socket.onopen = () => done('open');
        socket.onerror = () => done('refused');
      }),
    { port, token }
  );
  assert.equal(outcome, 'refused');
  await context.close();
});
