// The program's memory while it imports, as a user starts the import: through the page's
// socket (`import_paths` on a library in Chromium), with the program's resident memory read
// from /proc every 100 ms. Two runs, each in a program of its own so that its peak is its own:
//   a folder of generated JPEGs (half 12, half 24 megapixels, noise keeping them near the size
//   of real photos) inside the library, catalogued in place;
//   the real fixtures (../shared/fixtures/real) copied into a library and imported.
// Reports the peak (VmHWM), the memory when the import answers, and 10 s later. The generated
// photos stay in the temporary folder for the next run (remove quillory-import-memory-photos-*).
// Run after the program is built: node bench/frontend/import_memory_bench.mjs [photo count]
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { call } from '../../frontend/e2e/page-client.mjs';
import { launchChromium, startProgram } from '../../frontend/e2e/program.mjs';

const PHOTOS = Number(process.argv[2] ?? 500);
const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../../shared/fixtures/real');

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

async function measure(browser, label, fill) {
  const folder = mkdtempSync(join(tmpdir(), 'quillory-import-memory-'));
  const program = await startProgram();
  try {
    const context = await browser.newContext({ bypassCSP: true });
    const page = await context.newPage();
    await page.goto(program.pages.main);
    const library = join(folder, 'library');
    const opened = await call(page, 'library_create', { path: library });
    if (opened.kind !== 'ready') throw new Error(`library_create answered ${JSON.stringify(opened)}`);
    const files = fill(library);
    const before = memoryMiB(program.pid);
    let sampled = 0;
    const sampler = setInterval(() => (sampled = Math.max(sampled, memoryMiB(program.pid).rss)), 100);
    const started = Date.now();
    const stats = await call(page, 'import_paths', { paths: [files], importerOffsetMinutes: 0, onEvent: null });
    const seconds = (Date.now() - started) / 1000;
    clearInterval(sampler);
    const atEnd = memoryMiB(program.pid);
    await new Promise((done) => setTimeout(done, 10000));
    const later = memoryMiB(program.pid);
    return {
      run: label,
      imported: (stats.imported_photos ?? 0) + (stats.imported_videos ?? 0),
      failed: stats.failed,
      seconds: Math.round(seconds * 10) / 10,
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

const browser = await launchChromium();
try {
  const results = [];
  results.push(
    await measure(browser, `${PHOTOS} JPEGs in place`, (library) => {
      const made = makePhotos(join(tmpdir(), `quillory-import-memory-photos-${PHOTOS}`));
      mkdirSync(join(library, 'photos'));
      execFileSync('sh', ['-c', 'ln "$0"/*.jpg "$1"/', made, join(library, 'photos')]);
      return join(library, 'photos');
    })
  );
  results.push(
    await measure(browser, 'the real fixtures', (library) => {
      cpSync(FIXTURES, join(library, 'fixtures'), { recursive: true });
      return join(library, 'fixtures');
    })
  );
  console.log(JSON.stringify(results, null, 2));
} finally {
  await browser.close();
}
