// The library grid at scale, in headless Chromium against the real program: a library of
// 100 000 generated assets (rows written straight into this computer's catalogue), then the time
// from the main page's load to the first painted grid page, the worst long task while the grid
// scrolls from top to bottom, and the most tiles that existed in the page at once.
// Run after the program is built: node bench/frontend/grid_scroll_bench.mjs [asset count]
import { launchChromium, openWindow, startProgram } from '../../frontend/e2e/program.mjs';
import { fillGeneratedLibrary, withoutReconcile } from '../../frontend/e2e/generated-library.mjs';

const ASSETS = Number(process.argv[2] ?? 100_000);
const MAIN = { width: 1280, height: 800 };

const program = await startProgram();
const browser = await launchChromium();
try {
  await fillGeneratedLibrary(program, browser, openWindow, MAIN, ASSETS);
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
    listed = Number(/(\d[\d,]*)/.exec(await grid.getAttribute('aria-label'))[1].replace(/,/g, ''));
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
