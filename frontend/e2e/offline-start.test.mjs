// A first start with no update or crash-report service set, traced with strace: the program and
// its page make no connection and no name lookup beyond this computer, and a pending crash
// report that the user agreed to send stays where it is.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { call } from './page-client.mjs';
import { launchChromium, startProgram } from './program.mjs';

let browser;
let program;
let folder;
let report;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'quillory-offline-'));
  browser = await launchChromium();
  program = await startProgram({
    networkTrace: join(folder, 'network.trace'),
    prepare: (home) => {
      const pending = join(home, 'config', 'quillory', 'crash', 'pending');
      mkdirSync(pending, { recursive: true });
      report = join(pending, '0000000001-1-0.json');
      writeFileSync(report, '{"report":"a crash"}');
      return { crash_reporting_opt_in: true, crash_reporting_prompted: true };
    }
  });
});

after(async () => {
  await browser?.close();
  await program?.stop();
  rmSync(folder, { recursive: true, force: true });
});

/** The traced calls that name an address: any beyond the loopback, and any to a name server. */
function outsideCalls(trace) {
  return trace
    .split('\n')
    .filter((line) => /sa_family=AF_INET6?/.test(line))
    .filter((line) => {
      const port = /htons\((\d+)\)/.exec(line)?.[1];
      const loopback = /inet_addr\("127\.|inet_pton\(AF_INET6, "::1"|inet_pton\(AF_INET6, "::ffff:127\./.test(line);
      return port === '53' || !loopback;
    });
}

test('a start with no service set asks nothing of anyone', async () => {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  await page.locator('main:not(.opening)').first().waitFor({ timeout: 15000 });
  await assert.rejects(call(page, 'update_check'), /no update service is set/);
  assert.deepEqual(await call(page, 'crash_reporting_get'), { opt_in: true, prompted: true, service_set: false });
  assert.equal(await page.getByRole('region', { name: /^Help fix crashes\?/ }).count(), 0, 'no offer to send reports');
  // What the start would have asked has had its time.
  await page.waitForTimeout(2000);
  await page.context().close();

  const trace = readFileSync(join(folder, 'network.trace'), 'utf8');
  assert.match(trace, /bind\(\d+, \{sa_family=AF_INET, sin_port=htons\(\d+\), sin_addr=inet_addr\("127\.0\.0\.1"\)/, 'the trace sees the program');
  assert.deepEqual(outsideCalls(trace), []);
  assert.ok(existsSync(report), 'the pending report stays');
});
