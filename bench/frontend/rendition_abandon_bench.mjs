// The photo the user stops at, after renditions the page dropped: each fetch is made and aborted
// inside a page of the real program (as the viewer aborts the fetches of the photos it steps
// past), and the last one is timed from its fetch to its whole answer.
//   abandoned: 16 full-size renditions of a 12 MP HEIC, each aborted 50 ms after it was asked for,
//     then one 512-pixel rendition of a JPEG;
//   stepping: 12 phone photos (HEIC, 12 MP) at the viewer's 2560 pixels, each dropped after
//     0.5 s, the twelfth waited for.
// Each beside the same rendition asked for alone, with the program's processor seconds spent.
// On 4 cores from the program's start:
//   taskset -c 0-3 node bench/frontend/rendition_abandon_bench.mjs
// QUILLORY_BIN=<program> times another build.
import { copyFileSync, readFileSync, appendFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, startProgram } from '../../frontend/e2e/program.mjs';
import { call } from '../../frontend/e2e/page-client.mjs';

const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../../shared/fixtures/real');
const HEIC = 'heic-iphone15pro-offset-gps.heic';
const JPEG = 'IMG_4120.JPG';
const ROUNDS = 3;

// The program's processor seconds so far (user and system).
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// In the page: each of `dropped` asked for and aborted after `dropAfterMs` (unless answered
// first), one after another `gapMs` apart, then `kept` waited for: its milliseconds.
async function stepThrough(page, dropped, kept, dropAfterMs, gapMs) {
  return page.evaluate(
    async ([urls, last, dropAfter, gap]) => {
      const pause = (ms) => new Promise((done) => setTimeout(done, ms));
      const pending = [];
      for (const url of urls) {
        const abort = new AbortController();
        const fetched = fetch(url, { signal: abort.signal, cache: 'no-store' }).then((r) => r.arrayBuffer()).catch(() => null);
        pending.push(fetched);
        setTimeout(() => abort.abort(), dropAfter);
        await pause(gap);
      }
      const started = performance.now();
      const answer = await fetch(last, { cache: 'no-store' });
      await answer.arrayBuffer();
      const ms = performance.now() - started;
      if (!answer.ok) throw new Error(`${last} answered ${answer.status}`);
      await Promise.all(pending);
      return ms;
    },
    [dropped, kept, dropAfterMs, gapMs]
  );
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Waits until the program has been idle a moment: what earlier rounds left has ended.
async function settle(pid) {
  for (;;) {
    const before = cpuSeconds(pid);
    await new Promise((done) => setTimeout(done, 500));
    if (cpuSeconds(pid) - before < 0.05) return;
  }
}

async function measure(page, pid, dropped, kept, dropAfterMs, gapMs) {
  const alone = [];
  const after = [];
  const cpu = [];
  for (let round = 0; round < ROUNDS; round++) {
    await settle(pid);
    alone.push(await stepThrough(page, [], kept, 0, 0));
    await settle(pid);
    const before = cpuSeconds(pid);
    after.push(await stepThrough(page, dropped, kept, dropAfterMs, gapMs));
    await settle(pid);
    cpu.push(cpuSeconds(pid) - before);
  }
  const a = median(alone);
  const b = median(after);
  return { alone_ms: +a.toFixed(0), after_drops_ms: +b.toFixed(0), ratio: +(b / a).toFixed(2), cpu_s: +median(cpu).toFixed(1) };
}

const browser = await launchChromium();
const program = await startProgram();
try {
  const files = [join(FIXTURES, JPEG)];
  // Twelve different files of the same phone photo: a free box at the end changes the content.
  for (let i = 0; i < 12; i++) {
    const copy = join(program.home, `step-${i}.heic`);
    copyFileSync(join(FIXTURES, HEIC), copy);
    const free = Buffer.alloc(8 + i + 1);
    free.writeUInt32BE(free.length, 0);
    free.write('free', 4);
    appendFileSync(copy, free);
    files.push(copy);
  }
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true });
  const page = await context.newPage();
  await page.goto(program.pages.main);
  await call(page, 'library_create', { path: join(program.home, 'Library') });
  await call(page, 'import_paths', { paths: files, importerOffsetMinutes: 0, onEvent: null });
  const listed = await call(page, 'library_assets_page', { cursor: null, limit: 50 });
  const ids = new Map();
  for (const row of listed.rows) ids.set((await call(page, 'library_asset_view', { id: row.id })).filename, row.id);
  const render = (name, edge) => `/quillory-render/${ids.get(name)}?edge=${edge}`;
  const heics = [...Array(12).keys()].map((i) => `step-${i}.heic`);

  const abandoned = await measure(page, program.pid, Array(16).fill(render(heics[0], 8192)), render(JPEG, 512), 50, 5);
  const stepping = await measure(
    page,
    program.pid,
    heics.slice(0, 11).map((name) => render(name, 2560)),
    render(heics[11], 2560),
    500,
    500
  );
  console.log(JSON.stringify({ program: process.env.QUILLORY_BIN ?? 'build/quillory', abandoned, stepping }, null, 1));
  await page.context().close();
} finally {
  await browser.close();
  await program.stop();
}
