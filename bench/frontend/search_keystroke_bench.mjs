// Search as you type at scale, in headless Chromium against the real program: a library of
// 100 000 generated photos, the search overlay open, then for each query typed one key at a
// time the time from its last keystroke until the photo results show it, and the part of that
// time after the overlay's typing pause (the query and the drawing of its results).
// Run after the program is built: node bench/frontend/search_keystroke_bench.mjs [asset count]
import { launchChromium, openWindow, startProgram } from '../../frontend/e2e/program.mjs';
import { fillGeneratedLibrary, withoutReconcile } from '../../frontend/e2e/generated-library.mjs';

const ASSETS = Number(process.argv[2] ?? 100_000);
const MAIN = { width: 1280, height: 800 };
// The overlay waits this long after a key before it asks (search-store.svelte.ts).
const TYPING_PAUSE_MS = 180;
const QUERIES = ['12345', '31337', '65536', '54321', '77777', '24680', '13579', '99999', '10101', '42424'];

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const program = await startProgram();
const browser = await launchChromium();
try {
  await fillGeneratedLibrary(program, browser, openWindow, MAIN, ASSETS);
  const page = await openWindow(browser, 'about:blank', MAIN);
  await withoutReconcile(page.context());
  await page.goto(program.pages.main);
  await page.locator('[role="listbox"] [data-asset-id]').first().waitFor({ timeout: 120000 });
  await page.keyboard.press('Control+f');
  const dialog = page.getByRole('dialog', { name: 'Search the library' });
  const box = dialog.getByRole('textbox');
  await box.waitFor();
  const afterKey = [];
  for (const query of [QUERIES[0], ...QUERIES]) {
    await box.fill('');
    await page.waitForTimeout(TYPING_PAUSE_MS * 2);
    // Watch every frame from the last key on for a photo row named after the query.
    await page.evaluate((wanted) => {
      window.__searchShown = null;
      addEventListener('keydown', () => (window.__lastKey = performance.now()), { capture: true });
      const tick = () => {
        const rows = [...document.querySelectorAll('[role="dialog"] .row')];
        if (rows.some((row) => row.textContent.includes(`${wanted}.jpg`))) window.__searchShown = performance.now();
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }, query);
    await box.pressSequentially(query, { delay: 40 });
    await page.waitForFunction(() => window.__searchShown !== null, null, { timeout: 30000 });
    afterKey.push(await page.evaluate(() => window.__searchShown - window.__lastKey));
  }
  afterKey.shift(); // the first query warms the caches
  const sorted = [...afterKey].sort((a, b) => a - b);
  const afterPause = sorted.map((ms) => Math.max(0, ms - TYPING_PAUSE_MS));
  console.log(
    JSON.stringify(
      {
        assets: ASSETS,
        queries: QUERIES.length,
        last_key_to_results_ms: { p50: Math.round(percentile(sorted, 50)), p95: Math.round(percentile(sorted, 95)) },
        after_typing_pause_ms: { p50: Math.round(percentile(afterPause, 50)), p95: Math.round(percentile(afterPause, 95)) },
        each_ms: afterKey.map(Math.round)
      },
      null,
      2
    )
  );
} finally {
  await browser.close();
  await program.stop();
}
