// Starting the real program headless for a test, on its own temporary home folders.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const frontend = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const programPath = process.env.QUILLORY_BIN ?? resolve(frontend, '../build/quillory');

/** The same program built to verify models against the generated test models' digests, for the
 * tests that put those models in its store under the published names. */
export const standInModelsProgramPath = join(dirname(programPath), 'quillory-stand-in-models');

/** Where the tests leave their screenshots: beside the program, never in the source tree. */
export const screenshotFolder = process.env.QUILLORY_SCREENSHOTS ?? join(dirname(programPath), 'screenshots');

function chromiumPath() {
  return execFileSync('which', ['chromium']).toString().trim();
}

export function launchChromium() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true });
}

/**
 * Chromium started as a child in this process's session, as the program's window is its own
 * child: for benchmarks of what the page waits for while the program is busy. The browser that
 * `launchChromium` starts leads a session of its own, and the kernel shares the processors
 * between sessions before it looks at a thread's class, so the program's lowered threads
 * would not give way to the page's threads there as they do to the window's.
 */
export async function launchChromiumInThisSession() {
  const profile = mkdtempSync(join(tmpdir(), 'quillory-bench-chromium-'));
  const child = spawn(
    chromiumPath(),
    ['--headless', '--no-sandbox', '--no-first-run', '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] }
  );
  const endpoint = await new Promise((found, failed) => {
    let said = '';
    child.stderr.on('data', (chunk) => {
      said += chunk;
      const listening = /DevTools listening on (ws:\/\/\S+)/.exec(said);
      if (listening) found(listening[1]);
    });
    child.on('exit', () => failed(new Error(`chromium ended before it listened: ${said}`)));
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    // Chromium writes into its profile until it has exited, and its helper processes for a moment
    // after that: the removal waits for the one and retries while the others still add files.
    const exited = child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((done) => child.once('exit', done));
    child.kill();
    await exited;
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  return browser;
}

/**
 * Starts the program with a fresh HOME (the XDG folders below it), or with the `home` of a
 * program already running (a second instance of the same user, whose `stop` leaves the folder to
 * the first). `prepare`, when given, runs first with the home folder and may answer a per-user
 * config.json to write. `networkTrace`, when given, is a file that strace writes every network
 * call of the program and its threads and children to. Resolves with the page addresses, the
 * home folder, the program's process id and `stop`.
 */
export async function startProgram({ prepare, program = programPath, home: shared, networkTrace } = {}) {
  const home = shared ?? mkdtempSync(join(tmpdir(), 'quillory-e2e-'));
  const configHome = join(home, 'config');
  const config = prepare?.(home);
  if (config) {
    mkdirSync(join(configHome, 'quillory'), { recursive: true });
    writeFileSync(join(configHome, 'quillory', 'config.json'), JSON.stringify(config));
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: configHome,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    // The public tile service is the default: a test that gives no service of its own gets a
    // closed loopback port, so that no test reaches the internet.
    QUILLORY_MAP_TILES_URL: process.env.QUILLORY_MAP_TILES_URL ?? 'http://127.0.0.1:9'
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = networkTrace
    ? spawn('strace', ['-f', '-qq', '-e', 'trace=%network', '-o', networkTrace, program, '--headless'], {
        env,
        stdio: ['ignore', 'pipe', 'inherit']
      })
    : spawn(program, ['--headless'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  // strace leaves its command, its only child, running when it is ended itself; it ends once the
  // program has.
  const programPid = () => (networkTrace ? Number(execFileSync('pgrep', ['-P', String(child.pid)]).toString()) : child.pid);
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      process.kill(programPid(), 'SIGTERM');
      await exited;
    }
    if (!shared) rmSync(home, { recursive: true, force: true });
  };
  const pages = await new Promise((found, failed) => {
    const seen = {};
    const timer = setTimeout(() => failed(new Error('the program printed no page addresses')), 20000);
    child.once('exit', (code) => failed(new Error(`the program ended early with ${code}`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^quillory: page (splash|main) (\S+)$/.exec(line);
      if (!match) return;
      seen[match[1]] = match[2];
      if (seen.splash && seen.main) {
        clearTimeout(timer);
        found(seen);
      }
    });
  }).catch(async (error) => {
    await stop();
    throw error;
  });
  return { pages, home, pid: programPid(), stop };
}

/**
 * A window's page in a context of its own, with the console errors it logs kept for the test to
 * read. `locale` sets the language the page finds preferred.
 */
export async function openWindow(browser, url, viewport, colorScheme = 'light', locale = undefined) {
  const context = await browser.newContext({ viewport, colorScheme, locale });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(url);
  return page;
}

export async function shoot(page, name) {
  await page.screenshot({ path: join(screenshotFolder, `${name}.png`) });
}

/** Drops paths on the window as a browser does: a drag carrying their file URIs. */
export async function dropPaths(target, paths) {
  const list = paths.map((path) => pathToFileURL(path).href).join('\r\n');
  await target.evaluate((uris) => {
    const data = new DataTransfer();
    data.setData('text/uri-list', uris);
    for (const type of ['dragenter', 'dragover']) {
      window.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  }, list);
  await target.getByText('Drop to import').waitFor();
  await target.evaluate((uris) => {
    const data = new DataTransfer();
    data.setData('text/uri-list', uris);
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, list);
}
