// The program's threads by name, as the kernel lists them (/proc/<pid>/task/*/comm, the digits
// at the end of a pool's names dropped), at its start, after an import of the real fixtures
// through the page's socket, and then every SAMPLE_S while it keeps importing and answering the
// grid's calls for the minutes given. Run it on the cores of the computer it stands for, for a
// 4-core one `taskset -c 4-7 node bench/frontend/thread_census_bench.mjs [minutes]` (0: no
// soak); QUILLORY_BIN names another build.
// Run after the program is built.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { call } from '../../frontend/e2e/page-client.mjs';
import { launchChromium, startProgram } from '../../frontend/e2e/program.mjs';

const MINUTES = Number(process.argv[2] ?? 0);
const SAMPLE_S = 30;
const FIXTURES = resolve(dirname(fileURLToPath(import.meta.url)), '../../../shared/fixtures/real');

// Thread count per name, a pool's threads under their common prefix.
function census(pid) {
  const counts = {};
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    let name;
    try {
      name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
    } catch {
      continue;  // the thread ended meanwhile
    }
    const group = name.replace(/\d+$/, '');
    counts[group] = (counts[group] ?? 0) + 1;
  }
  const total = Object.values(counts).reduce((a, b) => a + b, 0);
  return { total, ...Object.fromEntries(Object.entries(counts).sort()) };
}

// The real fixtures copied from a folder outside the library into it, a fresh copy each time.
async function importFixtures(page, folder, round) {
  const outside = join(folder, `fixtures-${round}`);
  cpSync(FIXTURES, outside, { recursive: true });
  try {
    return await call(page, 'import_paths', { paths: [outside], importerOffsetMinutes: 0, onEvent: null });
  } finally {
    rmSync(outside, { recursive: true, force: true });
  }
}

const folder = mkdtempSync(join(tmpdir(), 'quillory-thread-census-'));
const program = await startProgram();
const browser = await launchChromium();
try {
  console.log(JSON.stringify({ cores: availableParallelism(), at: 'start', ...census(program.pid) }));
  const page = await (await browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(program.pages.main);
  const opened = await call(page, 'library_create', { path: join(folder, 'library') });
  if (opened.kind !== 'ready') throw new Error(`library_create answered ${JSON.stringify(opened)}`);
  const first = await importFixtures(page, folder, 0);
  console.log(JSON.stringify({ at: 'after import', imported: first.imported_photos + first.imported_videos, ...census(program.pid) }));
  const started = Date.now();
  let round = 1;
  let nextSample = started + SAMPLE_S * 1000;
  while (Date.now() - started < MINUTES * 60_000) {
    await importFixtures(page, folder, round++);
    for (let i = 0; i < 20; ++i) await call(page, 'library_assets_page', { cursor: null, limit: 200 });
    if (Date.now() >= nextSample) {
      console.log(JSON.stringify({ at: `${Math.round((Date.now() - started) / 1000)} s`, rounds: round - 1, ...census(program.pid) }));
      nextSample += SAMPLE_S * 1000;
    }
  }
} finally {
  await browser.close();
  await program.stop();
  rmSync(folder, { recursive: true, force: true });
}
