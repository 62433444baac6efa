// The import as a user starts it, through the page's socket, with the program's resident memory
// read from /proc every 100 ms. Run it on the cores of the computer it stands for, for a 4-core
// one `taskset -c 0-3 node bench/frontend/import_memory_bench.mjs [photo count] [rounds]`:
//   a folder of generated JPEGs (half 12, half 24 megapixels, noise keeping them near the size
//   of real photos) catalogued in place: `library_adopt` with "index_in_place" makes the folder
//   a library and catalogues its files where they lie, nothing copied. It runs in the light and
//   the full profile, each run followed at once by the same work done by tools: `b3sum` over the
//   files, then `vipsthumbnail` on them as many at a time as this process may use cores
//   (ratio = ours / theirs). While the import runs, a second page asks for the grid's first page
//   (`library_assets_page`, 200) every 50 ms; as many calls are made again once it is done
//   (idle), and the p99 of the two is compared; the browser is a child in this session, as the
//   program's window is the program's;
//   the same import in the light profile beside busy programs: one busy loop at nice 0 per core
//   this process may use, started by the bench in its session and ended with the import (each
//   ends itself after BUSY_BOUND_S in any case), compared with the round's quiet light import
//   (slowdown = beside busy loops / quiet);
//   the real fixtures (../shared/fixtures/real) imported into a new library from a folder
//   outside it (`import_paths`), which copies them into its dated folders.
// Each run is a program of its own, so that its peak (VmHWM) is its own; reported with the
// memory when the import answers and 10 s later. The generated photos stay in the temporary
// folder for the next run (remove quillory-import-memory-photos-*).
// Run after the program is built.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { call, clientScript } from '../../frontend/e2e/page-client.mjs';
import { launchChromiumInThisSession, startProgram } from '../../frontend/e2e/program.mjs';

const PHOTOS = Number(process.argv[2] ?? 500);
const ROUNDS = Number(process.argv[3] ?? 2);
const RUNS = (process.argv[4] ?? 'light,full,busy').split(',');
const CORES = availableParallelism();
const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../../shared/fixtures/real');
const GRID_EVERY_MS = 50;
const BUSY_BOUND_S = 600;

function memoryMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(status)[1]);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

// Made once per count and kept in the temporary folder, so that runs against two builds import
// the same files; each library gets hard links to them.
function makePhotos(folder) {
  if (existsSync(join(folder, 'done'))) return folder;
  mkdirSync(folder, { recursive: true });
  const half = Math.floor(PHOTOS / 2);
  for (const [size, count, name] of [
    ['4000x3000', half, 'm12'],
    ['6000x4000', PHOTOS - half, 'm24']
  ]) {
    execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=1`, '-vf',
      'noise=alls=14:allf=t', '-frames:v', String(count), '-q:v', '3', join(folder, `${name}-%03d.jpg`)]);
  }
  writeFileSync(join(folder, 'done'), '');
  return folder;
}

const round1 = (value) => Math.round(value * 10) / 10;

function percentile(each, p) {
  const sorted = [...each].sort((a, b) => a - b);
  return sorted.length === 0 ? null : round1(sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]);
}

// The grid's first page from `page`, every GRID_EVERY_MS until `running()` answers false or
// `count` calls were answered; the milliseconds of each answered call as the page saw it (a
// call before the adopted library is open is refused, and not counted).
async function gridCalls(page, running, count = Infinity) {
  const each = [];
  while (running() && each.length < count) {
    const took = await page.evaluate(async () => {
      const started = performance.now();
      try {
        await window.quilloryIpc.invoke('library_assets_page', { cursor: null, limit: 200 });
      } catch {
        return null;
      }
      return performance.now() - started;
    });
    if (took !== null) each.push(took);
    await new Promise((done) => setTimeout(done, GRID_EVERY_MS));
  }
  return each;
}

// One busy loop per core, as other programs that keep the processors busy; each ends itself after
// BUSY_BOUND_S should the bench not end it first. Answers how to end them.
function startBusyLoops() {
  const loop = `const end = Date.now() + ${BUSY_BOUND_S * 1000}; while (Date.now() < end) {}`;
  const loops = Array.from({ length: CORES }, () => spawn(process.execPath, ['-e', loop], { stdio: 'ignore' }));
  return () => {
    for (const child of loops) child.kill();
  };
}

// One import in a program of its own: `start(page, folder)` makes the library and answers the
// import's promise and its library's folder; the grid is sampled when `grid` is set.
async function measure(browser, label, mode, start, grid, besideBusyLoops = false) {
  const folder = mkdtempSync(join(tmpdir(), 'quillory-import-memory-'));
  const program = await startProgram();
  try {
    const context = await browser.newContext({ bypassCSP: true });
    const page = await context.newPage();
    await page.goto(program.pages.main);
    await call(page, 'performance_set', { mode });
    const gridPage = await context.newPage();
    await gridPage.goto(program.pages.main);
    await gridPage.addScriptTag({ content: await clientScript() });
    const before = memoryMiB(program.pid);
    let sampled = 0;
    const sampler = setInterval(() => (sampled = Math.max(sampled, memoryMiB(program.pid).rss)), 100);
    const endBusyLoops = besideBusyLoops ? startBusyLoops() : () => {};
    const started = Date.now();
    let importing = true;
    const during = grid ? gridCalls(gridPage, () => importing) : Promise.resolve([]);
    const stats = await start(page, folder).finally(() => {
      importing = false;
      endBusyLoops();
    });
    const seconds = (Date.now() - started) / 1000;
    clearInterval(sampler);
    const atEnd = memoryMiB(program.pid);
    const busy = await during;
    const idle = grid ? await gridCalls(gridPage, () => true, Math.max(busy.length, 50)) : [];
    await new Promise((done) => setTimeout(done, 10000));
    const later = memoryMiB(program.pid);
    return {
      run: label,
      profile: mode,
      ...(besideBusyLoops ? { beside: `${CORES} busy loops at nice 0` } : {}),
      imported: (stats.imported_photos ?? 0) + (stats.imported_videos ?? 0),
      failed: stats.failed,
      seconds: round1(seconds),
      ...(grid
        ? {
            grid_calls: busy.length,
            grid_importing_ms: { p50: percentile(busy, 50), p90: percentile(busy, 90), p99: percentile(busy, 99) },
            grid_idle_ms: { p50: percentile(idle, 50), p90: percentile(idle, 90), p99: percentile(idle, 99) }
          }
        : {}),
      rss_before_mib: Math.round(before.rss),
      peak_mib: Math.round(later.peak),
      sampled_peak_mib: Math.round(sampled),
      rss_at_end_mib: Math.round(atEnd.rss),
      rss_10s_after_mib: Math.round(later.rss)
    };
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

// The tools' way to the same result: every file hashed, then a 512-pixel WebP of each photo,
// CORES at a time.
function tools(photos) {
  const out = mkdtempSync(join(tmpdir(), 'quillory-import-vips-'));
  try {
    const files = readdirSync(photos).filter((name) => name.endsWith('.jpg')).map((name) => join(photos, name));
    const started = Date.now();
    execFileSync('b3sum', files, { stdio: ['ignore', 'ignore', 'inherit'], maxBuffer: 1 << 26 });
    execFileSync('xargs', ['-P', String(CORES), '-n', '1', 'vipsthumbnail', '--size', '512', '-o', join(out, '%s.webp[Q=85]')], {
      input: files.join('\n'),
      stdio: ['pipe', 'ignore', 'inherit']
    });
    return (Date.now() - started) / 1000;
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// The photos, linked into a folder of the run's own, catalogued where they lie.
function adoptInPlace(made) {
  return (page, folder) => {
    const library = join(folder, 'library');
    mkdirSync(library);
    execFileSync('sh', ['-c', 'ln "$0"/*.jpg "$1"/', made, library]);
    return call(page, 'library_adopt', { path: library, mode: 'index_in_place', importerOffsetMinutes: 0, onEvent: null }).then(
      async (status) => {
        if (status.kind !== 'ready') throw new Error(`library_adopt answered ${JSON.stringify(status)}`);
        const { rows } = await call(page, 'library_assets_page', { cursor: null, limit: PHOTOS + 1 });
        const moved = readdirSync(library).filter((name) => name.endsWith('.jpg')).length;
        return { imported_photos: rows.length, failed: PHOTOS - rows.length, ...(moved === PHOTOS ? {} : { moved: true }) };
      }
    );
  };
}

async function importFixtures(page, folder) {
  const library = join(folder, 'library');
  const opened = await call(page, 'library_create', { path: library });
  if (opened.kind !== 'ready') throw new Error(`library_create answered ${JSON.stringify(opened)}`);
  const outside = join(folder, 'fixtures');
  cpSync(FIXTURES, outside, { recursive: true });
  return call(page, 'import_paths', { paths: [outside], importerOffsetMinutes: 0, onEvent: null });
}

const browser = await launchChromiumInThisSession();
try {
  const made = makePhotos(join(tmpdir(), `quillory-import-memory-photos-${PHOTOS}`));
  const results = [];
  const label = `${PHOTOS} JPEGs catalogued in place`;
  for (let round = 0; round < ROUNDS; round++) {
    let quietLight = null;
    for (const mode of ['light', 'full'].filter((run) => RUNS.includes(run))) {
      const ours = await measure(browser, label, mode, adoptInPlace(made), true);
      const theirs = tools(made);
      const ratio = Math.round((ours.seconds / theirs) * 100) / 100;
      if (mode === 'light') quietLight = ours.seconds;
      results.push({ ...ours, cores: CORES, tools_seconds: round1(theirs), ratio });
      console.error(JSON.stringify(results.at(-1)));
    }
    if (RUNS.includes('busy')) {
      const ours = await measure(browser, label, 'light', adoptInPlace(made), true, true);
      const slowdown = quietLight === null ? {} : { quiet_seconds: quietLight, slowdown: Math.round((ours.seconds / quietLight) * 100) / 100 };
      results.push({ ...ours, cores: CORES, ...slowdown });
      console.error(JSON.stringify(results.at(-1)));
    }
  }
  if (RUNS.includes('light')) {
    results.push(await measure(browser, 'the real fixtures imported from outside the library', 'light', importFixtures, false));
  }
  console.log(JSON.stringify(results, null, 2));
} finally {
  await browser.close();
}
