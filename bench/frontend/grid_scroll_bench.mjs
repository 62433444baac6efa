// The library grid at scale, in headless Chromium against the real program: a library of
// 100 000 generated assets (rows written straight into this computer's catalogue), then the time
// from the main page's load to the first painted grid page, the worst long task while the grid
// scrolls from top to bottom, and the most tiles that existed in the page at once.
// Run after the program is built: node bench/frontend/grid_scroll_bench.mjs [asset count]
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { launchChromium, openWindow, startProgram } from '../../frontend/e2e/program.mjs';

const ASSETS = Number(process.argv[2] ?? 100_000);
const MAIN = { width: 1280, height: 800 };

function findCatalogue(folder) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) {
      const found = findCatalogue(path);
      if (found) return found;
    } else if (name === 'catalog.db') {
      return path;
    }
  }
  return null;
}

// Photos of assorted shapes over twenty years, newest capture last inserted; ids are UUIDs, as
// the page cursors require.
function generate(catalogue, count) {
  const sql = `
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count}),
    r AS (SELECT i, lower(hex(randomblob(16))) AS h FROM n)
    INSERT INTO assets (id, kind, original_path, original_hash, filename, width, height, capture_time, imported_at)
    SELECT substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8' || substr(h, 18, 3) || '-' || substr(h, 21, 12),
           'photo', 'generated/' || i || '.jpg', randomblob(32), i || '.jpg',
           CASE i % 5 WHEN 0 THEN 3024 WHEN 1 THEN 4032 WHEN 2 THEN 4000 WHEN 3 THEN 1080 ELSE 6000 END,
           CASE i % 5 WHEN 0 THEN 4032 WHEN 1 THEN 3024 WHEN 2 THEN 4000 WHEN 3 THEN 1920 ELSE 2000 END,
           1167609600000 + i * (631152000000 / ${count}), 1700000000000 + i
    FROM r;`;
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', catalogue, sql]);
}

// The generated rows have no files, which the folder reconcile would take for deleted ones: the
// pages under measure never send it (nor the folder watch that follows it).
function withoutReconcile(context) {
  return context.addInitScript(() => {
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (text) {
      if (typeof text === 'string' && /"cmd":"library_(sync_scan|watch)"/.test(text)) return;
      return send.call(this, text);
    };
  });
}

const program = await startProgram();
const browser = await launchChromium();
try {
  const setup = await openWindow(browser, program.pages.main, MAIN);
  await setup.getByRole('button', { name: 'Create library' }).click();
  await setup.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
  await setup.context().close();
  generate(findCatalogue(join(program.home, 'data')), ASSETS);
  // The first open after the rows arrived also fills the catalogue's derived tables; the
  // measured load is the next one.
  const warm = await openWindow(browser, 'about:blank', MAIN);
  await withoutReconcile(warm.context());
  await warm.goto(program.pages.main);
  await warm.locator('[role="listbox"] [data-asset-id]').first().waitFor({ timeout: 120000 });
  await warm.context().close();

  const page = await openWindow(browser, 'about:blank', MAIN);
  await withoutReconcile(page.context());
  await page.goto(program.pages.main);
  await page.addInitScript(() => {
    // The first tile's paint: the frame after the tile entered the document.
    new MutationObserver((_, observer) => {
      if (!document.querySelector('[role="listbox"] [data-asset-id]')) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => (window.__firstTilePainted = performance.now())));
    }).observe(document, { childList: true, subtree: true });
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.reload();
  await page.locator('[role="listbox"] [data-asset-id]').first().waitFor({ timeout: 30000 });
  await page.waitForFunction(() => window.__firstTilePainted !== undefined);
  const firstPaint = await page.evaluate(() => ({
    loaded: performance.getEntriesByType('navigation')[0].loadEventEnd,
    tileSeen: window.__firstTilePainted
  }));
  // Reading on to the last page is paging, not scrolling: do it first, then measure the scroll.
  const grid = page.locator('[role="listbox"]');
  const pagingStarted = Date.now();
  let listed = 0;
  for (let round = 0; round < 20000; round++) {
    listed = Number(/(\d+)/.exec(await grid.getAttribute('aria-label'))[1]);
    if (listed >= ASSETS) break;
    await grid.evaluate((element) => (element.scrollTop = element.scrollHeight));
    await page.waitForTimeout(20);
  }
  const pagingDone = Date.now() - pagingStarted;
  await grid.evaluate((element) => (element.scrollTop = 0));
  await page.waitForTimeout(500);
  await page.evaluate(() => (window.__longTasks = []));
  const scroll = await grid.evaluate(async (element) => {
    let mostTiles = 0;
    const step = element.clientHeight / 2;
    while (element.scrollTop + element.clientHeight < element.scrollHeight - 1) {
      element.scrollTop += step;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      mostTiles = Math.max(mostTiles, element.querySelectorAll('[data-asset-id]').length);
    }
    return { mostTiles, height: element.scrollHeight };
  });
  const longTasks = await page.evaluate(() => window.__longTasks);
  const heap = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? null);
  console.log(
    JSON.stringify(
      {
        assets: ASSETS,
        listed,
        paging_all_ms: pagingDone,
        first_grid_ms_after_load: Math.round(firstPaint.tileSeen - firstPaint.loaded),
        scroll_height_px: scroll.height,
        long_tasks_while_scrolling: longTasks.length,
        worst_long_task_ms: longTasks.length ? Math.max(...longTasks) : 0,
        most_tiles_in_page: scroll.mostTiles,
        js_heap_bytes: heap
      },
      null,
      2
    )
  );
} finally {
  await browser.close();
  await program.stop();
}
