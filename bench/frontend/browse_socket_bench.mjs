// The dated grid's biggest answers at a million assets, as the page waits for them: each call is
// timed inside a page of the real program, from the command's invoke to its parsed result, so
// the figures hold the catalogue read, the JSON, the socket and the page's own parse.
// The catalogue: 1 000 000 photos over 20 years, every 7th sharing its capture time with the one
// before, every 50th undated, 1 % trashed (yesterday, so that the reaper leaves them), a 512-pixel thumbnail row for each, their media types and
// search entries made as an import makes them.
// Run after the program is built: node bench/frontend/browse_socket_bench.mjs [asset count]
// QUILLORY_BENCH_HOME=<folder> keeps the program's home folder there: a later run finds the
// library already generated and skips the minutes of generation (so two builds, QUILLORY_BIN,
// can be timed in turn on one catalogue). QUILLORY_BENCH_GRID_ONLY=1 times the grid pages alone.
// The grid pages are reported beside the same answer from a server that does no work
// (`grid_page_200_no_work_server`): the share of the browser's socket and the page's parse.
import { execFileSync } from 'node:child_process';
import { launchChromium, openWindow, startProgram } from '../../frontend/e2e/program.mjs';
import { clientScript } from '../../frontend/e2e/page-client.mjs';
import { findCatalogue, withoutReconcile } from '../../frontend/e2e/generated-library.mjs';
import { startReplaySocket } from './replay-socket.mjs';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

const ASSETS = Number(process.argv[2] ?? 1_000_000);
const MAIN = { width: 1280, height: 800 };
const ROUNDS = 20;
const KEPT_HOME = process.env.QUILLORY_BENCH_HOME;
const GRID_ONLY = process.env.QUILLORY_BENCH_GRID_ONLY === '1';

function generate(catalogue, count) {
  const span = 20 * 365 * 86_400_000;
  const sql = `
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count}),
    r AS (SELECT i, lower(hex(randomblob(16))) AS h FROM n)
    INSERT INTO assets (id, kind, original_path, original_hash, filename, width, height, capture_time, imported_at, deleted_at,
                        media_type_scan_status)
    SELECT substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8' || substr(h, 18, 3) || '-' || substr(h, 21, 12),
           'photo', 'generated/' || i || '.jpg', randomblob(32), i || '.jpg', 4032, 3024,
           CASE WHEN i % 50 = 0 THEN NULL
                ELSE 1167609600000 + (i - (i % 7 = 0)) * (${span} / ${count}) END,
           1700000000000 + i,
           CASE WHEN i % 100 = 1 THEN ${Date.now() - 86_400_000} + i END, 'scanned'
    FROM r;
    INSERT INTO thumbs (asset_id, size, path, width, height, generated_at)
      SELECT id, 512, '.quillory/thumbnails/' || substr(id, 1, 2) || '/' || id || '-512.webp', 512, 384, 1700000000000
      FROM assets WHERE original_path LIKE 'generated/%';
    INSERT INTO assets_fts_map (asset_id, fts_rowid, filename)
      SELECT id, rowid, filename FROM assets WHERE original_path LIKE 'generated/%';
    INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
      SELECT fts_rowid, filename, '', '', '', '', '' FROM assets_fts_map;`;
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', catalogue, sql]);
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Runs `cmd` in the page `times` times; before each, `touch` (when given) moves the catalogue on
// so that the call reads afresh. Answers the milliseconds of each call and the answer's size.
async function timed(page, cmd, args, times, touch = null) {
  return page.evaluate(
    async ([name, given, count, change]) => {
      const { invoke } = window.quilloryIpc;
      const each = [];
      let answer = null;
      for (let i = 0; i < count; i++) {
        if (change) await invoke(change.cmd, { ...change.args, favorite: i % 2 === 0 });
        const started = performance.now();
        answer = await invoke(name, given);
        each.push(performance.now() - started);
      }
      // Measured once, after the calls: text made between calls would leave the page garbage to
      // collect during the next ones.
      return { each, bytes: JSON.stringify(answer).length };
    },
    [cmd, args, times, touch]
  );
}

function summary({ each, bytes }) {
  const sorted = [...each].sort((a, b) => a - b);
  const at = (p) => +percentile(sorted, p).toFixed(1);
  return { calls: sorted.length, p50_ms: at(50), p90_ms: at(90), p99_ms: at(99), answer_bytes: bytes };
}

const generated = KEPT_HOME !== undefined && existsSync(join(KEPT_HOME, 'data')) && findCatalogue(join(KEPT_HOME, 'data'));
const program = await startProgram(KEPT_HOME === undefined ? {} : { home: KEPT_HOME });
const browser = await launchChromium();
try {
  let generateMs = null;
  if (!generated) {
    const setup = await openWindow(browser, program.pages.main, MAIN);
    await setup.getByRole('button', { name: 'Create library' }).click();
    await setup.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
    await setup.context().close();
    const generatedAt = Date.now();
    generate(findCatalogue(join(program.home, 'data')), ASSETS);
    generateMs = Date.now() - generatedAt;
  }

  // The command client is put in the page from outside, past the page's script policy.
  const context = await browser.newContext({ viewport: MAIN, bypassCSP: true });
  await withoutReconcile(context);
  const page = await context.newPage();
  const openedAt = Date.now();
  await page.goto(program.pages.main);
  await page.locator('[role="listbox"] [data-asset-id]').first().waitFor({ timeout: 1800000 });
  const firstGridMs = Date.now() - openedAt;
  await page.addScriptTag({ content: await clientScript() });

  const offset = { viewerOffsetMinutes: 0 };
  const first = await page.evaluate(() => window.quilloryIpc.invoke('library_assets_page', { cursor: null, limit: 200 }));
  const touch = { cmd: 'library_asset_set_favorite', args: { id: first.rows[0].id } };
  const results = {};
  // The timeline's two calls: the bucket list (no samples) when it opens, after any change of
  // the catalogue, and the samples of the 25 stations a screen and its overscan draw; beside
  // them the answer with every bucket's samples.
  for (const granularity of GRID_ONLY ? [] : ['day', 'month']) {
    const list = { granularity, ...offset, sampleKeys: [] };
    results[`buckets_${granularity}_list_fresh`] = summary(await timed(page, 'library_assets_buckets', list, 5, touch));
    results[`buckets_${granularity}_list_repeated`] = summary(await timed(page, 'library_assets_buckets', list, ROUNDS));
    const keys = (await page.evaluate((a) => window.quilloryIpc.invoke('library_assets_buckets', a), list)).buckets
      .slice(0, 25)
      .map((bucket) => bucket.key);
    const window = { granularity, ...offset, sampleKeys: keys };
    results[`buckets_${granularity}_window_repeated`] = summary(await timed(page, 'library_assets_buckets', window, ROUNDS));
    const all = { granularity, ...offset };
    results[`buckets_${granularity}_all_samples_fresh`] = summary(await timed(page, 'library_assets_buckets', all, 3, touch));
    results[`buckets_${granularity}_all_samples_repeated`] = summary(await timed(page, 'library_assets_buckets', all, 5));
  }
  // Grid pages down the library: the first page, then pages from cursors spread over it.
  const cursors = [null];
  let cursor = first.next_cursor;
  for (let i = 0; i < 40 && cursor; i++) {
    cursors.push(cursor);
    const next = await page.evaluate((c) => window.quilloryIpc.invoke('library_assets_page', { cursor: c, limit: 2000 }), cursor);
    cursor = next.next_cursor;
  }
  // Beside them, rounds interleaved, the floor: a page of the same browser, with the same command
  // client, calling a server that does no work and answers each call with one of these pages'
  // answer, as the program frames it.
  const answerText = await page.evaluate(
    (c) => window.quilloryIpc.invoke('library_assets_page', { cursor: c, limit: 200 }).then(JSON.stringify),
    cursors[1] ?? null
  );
  const replay = await startReplaySocket(answerText);
  const floorPage = await context.newPage();
  await floorPage.goto(replay.page);
  await floorPage.addScriptTag({ content: await clientScript() });
  const pageTimes = [];
  const floorTimes = [];
  let pageBytes = 0;
  let floorBytes = 0;
  try {
    for (let round = 0; round < 10; round++) {
      for (const c of cursors) {
        const { each, bytes } = await timed(page, 'library_assets_page', { cursor: c, limit: 200 }, 1);
        pageTimes.push(...each);
        pageBytes = bytes;
      }
      for (const c of cursors) {
        const { each, bytes } = await timed(floorPage, 'library_assets_page', { cursor: c, limit: 200 }, 1);
        floorTimes.push(...each);
        floorBytes = bytes;
      }
    }
  } finally {
    await replay.close();
  }
  results.grid_page_200 = summary({ each: pageTimes, bytes: pageBytes });
  results.grid_page_200_no_work_server = summary({ each: floorTimes, bytes: floorBytes });
  console.log(JSON.stringify({ assets: generated ? 'kept' : ASSETS, generate_ms: generateMs, first_grid_ms: firstGridMs, ...results }, null, 2));
} finally {
  await browser.close();
  await program.stop();
}
