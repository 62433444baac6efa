// A user's first session against the real program in headless Chromium: create a library, drop
// the real media corpus onto the window, watch the import, then browse, select, favourite, trash,
// restore and purge; screenshots of each screen, light, dark and in Japanese.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { fillGeneratedLibrary, findCatalogue, withoutReconcile } from './generated-library.mjs';
import { call } from './page-client.mjs';
import { dropPaths, launchChromium, openWindow, screenshotFolder, shoot, startProgram } from './program.mjs';

const MAIN = { width: 1280, height: 800 };
const here = dirname(fileURLToPath(import.meta.url));
const fixtures = resolve(here, '../../../shared/fixtures/real');

let browser;
let program;
let page;

before(async () => {
  assert.ok(existsSync(join(fixtures, 'MANIFEST.md')), `the real media corpus is missing at ${fixtures}`);
  mkdirSync(screenshotFolder, { recursive: true });
  browser = await launchChromium();
  program = await startProgram();
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

/** The characters of `text` that no installed font draws: Chromium falls back through fontconfig, so these show as boxes. */
function charactersWithoutFont(text) {
  const distinct = [...new Set(text)].filter((c) => c.codePointAt(0) > 0x7f && !/[\s\p{Cf}]/u.test(c));
  return distinct.filter((c) => execFileSync('fc-list', [`:charset=${c.codePointAt(0).toString(16)}`, 'family']).toString().trim() === '');
}

/** The number of photos the grid says it holds. */
async function gridCount(target) {
  const label = await target.getByRole('listbox', { name: /^Photo grid, / }).getAttribute('aria-label');
  return Number(/(\d[\d,]*)/.exec(label)[1].replace(/,/g, ''));
}

/** The number of items the header gives for the library. */
async function headerCount(target) {
  const text = await target.locator('header').getByText(/^[\d,]+ items?$/).innerText();
  return Number(text.replace(/\D/g, ''));
}

function tiles(target) {
  return target.locator('[role="listbox"] [data-asset-id]');
}

async function selectedCount(target) {
  const bar = target.locator('.selection-bar');
  if ((await bar.count()) === 0) return 0;
  return Number(/(\d+)/.exec(await bar.innerText())[1]);
}

async function toast(target, text) {
  await target.locator('[data-sonner-toast]', { hasText: text }).first().waitFor();
}

/**
 * Scrolls the grid to `where` (a position, "middle" or "end") and waits until it has drawn the
 * rows there. The grid renders only the rows around its scroll position, from its scroll event:
 * until then the tiles in the page are those of the place it left, and a click on the first of
 * them lands on another photo (and scrolls the grid back there).
 */
async function scrollGrid(target, where) {
  await target.locator('[role="listbox"]').evaluate(async (grid, to) => {
    const top = to === 'end' ? grid.scrollHeight - grid.clientHeight : to === 'middle' ? grid.scrollHeight / 2 : to;
    const scrolled = new Promise((done) => grid.addEventListener('scroll', done, { once: true }));
    const before = grid.scrollTop;
    grid.scrollTop = top;
    if (grid.scrollTop !== before) await scrolled;
    // The rows follow the scroll in the same task; the frame after it has them drawn.
    await new Promise((done) => requestAnimationFrame(done));
  }, where);
}

describe('a new library and the real corpus', () => {
  let imported;

  test('create a library; the empty screen offers Import', async () => {
    page = await openWindow(browser, program.pages.main, MAIN);
    await page.getByRole('button', { name: 'Create library' }).click();
    await page.getByRole('heading', { name: 'No photos yet.' }).waitFor({ timeout: 15000 });
    const importButton = page.getByRole('button', { name: 'Import', exact: true });
    await importButton.waitFor();
    // Without windows the page asks for the path itself; cancelled, nothing starts.
    await importButton.click();
    await page.getByRole('heading', { name: 'Open files' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Open files' }).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Import options' }).click();
    await page.getByRole('menuitem', { name: 'Import Folder…' }).waitFor();
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    assert.equal(await page.getByRole('dialog').count(), 0);
  });

  test('dropping the corpus imports it with progress, then a summary that names the failures', async () => {
    await dropPaths(page, [fixtures]);
    const dialog = page.getByRole('dialog');
    await dialog.waitFor({ timeout: 15000 });
    // The outcome is the dialog's title, said once.
    await dialog.getByRole('heading', { name: 'Import finished with errors' }).waitFor({ timeout: 240000 });
    await page.waitForTimeout(300);
    await shoot(page, 'import-summary-light');
    assert.equal(await dialog.getByText(/Import finished/).count(), 1);
    const errors = dialog.locator('.errors li');
    assert.ok((await errors.count()) > 0, 'the corrupt files of the corpus are listed');
    assert.match(await errors.first().innerText(), / — .+/);
    const summary = await dialog.locator('.summary').innerText();
    imported = Number(/(\d+) imported/.exec(summary)[1]);
    assert.ok(imported > 40, summary);
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    // The header's ring followed the import and whatever it started, and comes to rest.
    await page.getByRole('button', { name: 'No background activity' }).waitFor({ timeout: 120000 });
  });

  test('every imported photo is in the grid, and the visible ones show their thumbnails', async () => {
    await page.getByRole('listbox', { name: /^Photo grid, / }).waitFor({ timeout: 15000 });
    await page.waitForFunction(() => document.querySelectorAll('[role="listbox"] [data-asset-id]').length > 0);
    // Pages load as the grid scrolls: scroll to the end until every asset is listed.
    for (let round = 0; round < 20 && (await gridCount(page)) < imported; round++) {
      await page.locator('[role="listbox"]').evaluate((grid) => (grid.scrollTop = grid.scrollHeight));
      await page.waitForTimeout(200);
    }
    assert.equal(await gridCount(page), imported);
    await page.locator('[role="listbox"]').evaluate((grid) => (grid.scrollTop = 0));
    await page.waitForFunction(
      () => {
        const images = [...document.querySelectorAll('[role="listbox"] [data-asset-id] img')].slice(0, 8);
        return images.length === 8 && images.every((image) => image.complete && image.naturalWidth > 0);
      },
      null,
      { timeout: 20000 }
    );
    assert.match(await page.locator('header').innerText(), /\d{4}/);
    await shoot(page, 'grid-light');
  });

  test('the activity popover opens above the photos of the grid', async () => {
    await page.getByRole('button', { name: 'No background activity' }).click();
    const popover = page.locator('.popover[role="dialog"]');
    await popover.waitFor();
    // Whatever is drawn at the popover's corners and middle is the popover itself.
    const covered = await popover.evaluate((element) => {
      const box = element.getBoundingClientRect();
      const points = [
        [box.left + 4, box.top + 4],
        [box.right - 4, box.top + 4],
        [box.left + 4, box.bottom - 4],
        [box.right - 4, box.bottom - 4],
        [(box.left + box.right) / 2, (box.top + box.bottom) / 2]
      ];
      return points.filter(([x, y]) => !element.contains(document.elementFromPoint(x, y))).length;
    });
    await shoot(page, 'activity-popover-over-grid-light');
    assert.equal(covered, 0, 'no point of the popover lies under the grid');
    await page.keyboard.press('Escape');
    await popover.waitFor({ state: 'detached' });
  });

  test('in German every media type keeps its glyph; video tiles carry their badge, a short clip its second', async () => {
    const view = await openWindow(browser, program.pages.main, MAIN, 'light', 'de-DE');
    await view.getByRole('button', { name: 'Medientypen' }).click();
    // The group's own toggle carries a turning chevron, not a glyph.
    const glyphs = await view.locator('nav.sidebar .entry:not(.group)').evaluateAll((entries) =>
      entries.map((entry) => [entry.innerText.trim(), entry.querySelector('svg')?.getBoundingClientRect().width ?? 0])
    );
    assert.deepEqual(glyphs.filter(([, width]) => width < 15), [], 'entries whose glyph is squeezed');
    await view.getByRole('button', { name: 'Videos', exact: true }).click();
    await view.locator('[role="listbox"] [data-asset-id]').first().waitFor();
    const tiles = await view.locator('[role="listbox"] [data-asset-id]').count();
    const badges = await view.locator('[role="listbox"] [data-asset-id] .video-badge').allInnerTexts();
    assert.equal(badges.length, tiles, 'every tile of the Videos view is badged');
    assert.ok(!badges.some((text) => text.trim() === '0:00'), `no clip reads 0:00: ${badges}`);
    await view.context().close();
  });

  test('every sidebar label shows whole and in glyphs of an installed font, in each of the eight languages', async () => {
    for (const locale of ['en', 'de', 'it', 'fr', 'hu', 'ru', 'ja', 'zh']) {
      const view = await openWindow(browser, program.pages.main, MAIN, 'light', locale);
      const group = view.locator('nav.sidebar .entry.group');
      await group.waitFor();
      if ((await group.getAttribute('aria-expanded')) !== 'true') await group.click();
      await view.locator('nav.sidebar .entry:not(.group)').nth(12).waitFor();
      // Cut short, or a word broken elsewhere than at a space or a soft hyphen.
      const cut = await view.locator('nav.sidebar .entry .label').evaluateAll((labels) =>
        labels
          .filter((label) => {
            if (label.scrollWidth > label.clientWidth || label.getBoundingClientRect().right > label.parentElement.getBoundingClientRect().right) return true;
            // Each line break must follow a space or a soft hyphen.
            const text = label.firstChild;
            const content = text.textContent;
            let top = null;
            for (let index = 0; index < content.length; index++) {
              const range = document.createRange();
              range.setStart(text, index);
              range.setEnd(text, index + 1);
              const box = [...range.getClientRects()].filter((rect) => rect.width > 0).at(-1);
              if (!box) continue;
              if (top !== null && box.top > top + 1 && !/[\s\u00AD]/.test(content[index - 1])) return true;
              top = box.top;
            }
            return false;
          })
          .map((label) => `${label.textContent} (${label.scrollWidth} px in ${label.clientWidth} px)`)
      );
      assert.deepEqual(cut, [], `labels cut short in ${locale}`);
      assert.deepEqual(charactersWithoutFont(await view.locator('nav.sidebar').innerText()), [], `characters without a glyph in ${locale}`);
      if (locale === 'de') {
        const recordings = view.locator('nav.sidebar .entry .label', { hasText: /^Bildschirm\u00ADaufnahmen$/ });
        const lines = await recordings.evaluate((label) => Math.round(label.getBoundingClientRect().height / parseFloat(getComputedStyle(label).lineHeight)));
        assert.equal(lines, 2, 'the long German label breaks at its soft hyphen');
        await view.locator('nav.sidebar').screenshot({ path: join(screenshotFolder, 'sidebar-media-types-de.png') });
      }
      if (locale === 'fr') await view.locator('nav.sidebar').screenshot({ path: join(screenshotFolder, 'sidebar-media-types-fr.png') });
      await view.context().close();
    }
  });

  test('the date scrubber jumps through the years; the timeline drills from a year into its months', async () => {
    const grid = page.locator('[role="listbox"]');
    const scrubber = page.getByRole('slider', { name: 'Date scrubber' });
    await grid.evaluate((element) => element.scrollBy(0, 10));
    await scrubber.waitFor();
    const box = await scrubber.boundingBox();
    const years = await scrubber.locator('.year').allInnerTexts();
    assert.ok(years.length >= 2, `years on the scrubber: ${years}`);
    const lastYear = scrubber.locator('.year').last();
    const yearBox = await lastYear.boundingBox();
    await page.mouse.move(box.x + 7, yearBox.y + yearBox.height / 2);
    // The hover label stands beside the year it points at, never over it.
    const label = await scrubber.locator('.tooltip').boundingBox();
    assert.ok(label.x + label.width <= yearBox.x, `the label (${JSON.stringify(label)}) clears the year (${JSON.stringify(yearBox)})`);
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('[role="listbox"]').scrollTop > 100);
    // The rows now in view span the year the pointer chose.
    const shown = (await page.locator('header .range').innerText()).match(/\d{4}/g).map(Number);
    const chosen = Number(years.at(-1));
    assert.ok(Math.min(...shown) <= chosen && chosen <= Math.max(...shown), `${shown} around ${chosen}`);

    // The timeline asks for the samples of the stations it draws, never for every bucket's.
    await page.evaluate(() => {
      const send = WebSocket.prototype.send;
      window.__bucketCalls = [];
      WebSocket.prototype.send = function (text) {
        if (typeof text === 'string' && text.includes('"cmd":"library_assets_buckets"')) window.__bucketCalls.push(JSON.parse(text).args);
        return send.call(this, text);
      };
    });
    await page.getByRole('tab', { name: 'Years' }).click();
    const timeline = page.getByRole('region', { name: 'Photo timeline' });
    await timeline.waitFor();
    await timeline.locator('.sample img').first().waitFor();
    const drill = page.getByRole('button', { name: /^Show the months of / }).first();
    const year = (await drill.getAttribute('aria-label')).replace('Show the months of ', '');
    await page.waitForTimeout(600);
    await shoot(page, 'timeline-years-light');
    await drill.click();
    await page.getByRole('tab', { name: 'Months', selected: true }).waitFor();
    await page.getByRole('heading', { name: year, exact: true }).waitFor();
    await page.waitForTimeout(600);
    await shoot(page, 'timeline-months-light');
    const calls = await page.evaluate(() => window.__bucketCalls);
    assert.ok(calls.length >= 2, JSON.stringify(calls));
    for (const args of calls) assert.ok(Array.isArray(args.sampleKeys) && args.sampleKeys.length <= 60, JSON.stringify(args));
    await page.getByRole('tab', { name: 'All' }).click();
    await page.getByRole('listbox', { name: /^Photo grid, / }).waitFor();
  });

  test('shift-click selects a run; the marquee selects what it covers', async () => {
    await scrollGrid(page, 0);
    await tiles(page).nth(0).click();
    await tiles(page).nth(3).click({ modifiers: ['Shift'] });
    assert.equal(await selectedCount(page), 4);
    await page.keyboard.press('Escape');
    assert.equal(await selectedCount(page), 0);

    // From the gap after the first tile, down and right across the tiles beside and below it.
    const first = await tiles(page).nth(0).boundingBox();
    const startX = first.x + first.width + 2;
    const startY = first.y + 10;
    await page.mouse.move(startX, startY);
    await page.mouse.down();
    await page.mouse.move(startX + 300, startY + 300, { steps: 6 });
    await page.locator('.rubber-band .count').waitFor();
    await page.mouse.up();
    const marqueed = await selectedCount(page);
    assert.ok(marqueed >= 2, `the marquee selected ${marqueed}`);
    await shoot(page, 'grid-selection-light');
    await page.mouse.click(startX, startY);
    assert.equal(await selectedCount(page), 0);
  });

  test('the focus stays with the selection through the keys and the viewer; Home and End in the viewer', async () => {
    await scrollGrid(page, 0);
    const idAt = (index) => tiles(page).nth(index).getAttribute('data-asset-id');
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('data-asset-id') ?? null);
    const selected = () => page.locator('[role="listbox"] [data-asset-id][aria-selected="true"]').getAttribute('data-asset-id');
    await tiles(page).nth(0).click();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await selected(), await idAt(2));
    assert.equal(await focused(), await idAt(2), 'the focus ring is on the selected tile');
    await shoot(page, 'grid-keyboard-focus-light');

    // Stepped on in the viewer, the grid is left on the photo shown last.
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await page.keyboard.press('Enter');
    await viewer.waitFor();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.waitForTimeout(200);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    assert.equal(await selected(), await idAt(4));
    assert.equal(await focused(), await idAt(4));

    // End and Home show the last and the first photo; back in the grid, the last one is in view.
    await page.keyboard.press('Enter');
    await viewer.waitFor();
    await page.keyboard.press('End');
    await viewer.getByRole('button', { name: 'Next photo' }).and(page.locator(':disabled')).waitFor();
    const lastName = await viewer.locator('.toolbar .name').innerText();
    await page.keyboard.press('Home');
    await viewer.getByRole('button', { name: 'Previous photo' }).and(page.locator(':disabled')).waitFor();
    await page.keyboard.press('End');
    await viewer.locator('.toolbar .name', { hasText: lastName }).waitFor();
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    const last = await selected();
    assert.equal(await focused(), last);
    const inView = await page.evaluate((id) => {
      const grid = document.querySelector('[role="listbox"]').getBoundingClientRect();
      const tile = document.querySelector(`[role="listbox"] [data-asset-id="${id}"]`).getBoundingClientRect();
      // Within a pixel: the scroll position and the rows may fall between pixels.
      return tile.top >= grid.top - 1 && tile.bottom <= grid.bottom + 1 ? true : JSON.stringify({ grid, tile });
    }, last);
    assert.equal(inView, true, 'the last photo is scrolled into view');
    await shoot(page, 'grid-back-from-viewer-light');
    await page.keyboard.press('Escape');

    // The shortcut sheet lists them.
    await page.keyboard.press('?');
    const sheet = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    const rows = await sheet.locator('section', { has: page.getByRole('heading', { name: 'Viewer' }) }).locator('li').allInnerTexts();
    assert.ok(rows.includes('Show the first photo\nHome'), rows.join(' | '));
    assert.ok(rows.includes('Show the last photo\nEnd'), rows.join(' | '));
    await sheet.getByText('Show the last photo').scrollIntoViewIfNeeded();
    await shoot(page, 'shortcuts-viewer-light');
    await page.keyboard.press('Escape');
  });

  test('favourite from the context menu and find them under Favorites', async () => {
    await scrollGrid(page, 0);
    await tiles(page).nth(0).click();
    await tiles(page).nth(2).click({ modifiers: ['Shift'] });
    await tiles(page).nth(1).click({ button: 'right' });
    assert.equal(await selectedCount(page), 3);
    const menu = page.getByRole('menu');
    await menu.getByRole('menuitem', { name: 'Delete 3 Photos' }).waitFor();
    await shoot(page, 'grid-menu-light');
    await menu.getByRole('menuitem', { name: 'Add to Favorites' }).click();
    await page.waitForTimeout(300);

    await page.getByRole('button', { name: 'Favorites' }).click();
    await page.getByRole('listbox', { name: 'Favorites' }).waitFor();
    await page.getByText('3 items').waitFor();
    assert.equal(await page.locator('[role="listbox"] [data-asset-id]').count(), 3);
    await shoot(page, 'favorites-light');
    await page.getByRole('button', { name: 'Library' }).click();
    await page.getByRole('listbox', { name: /^Photo grid, / }).waitFor();
  });

  test('trash from the keyboard and from the menu; the tiles leave the grid', async () => {
    // The grid, shown anew, is labelled before its first page has come: counted once it has.
    await tiles(page).first().waitFor();
    const before = await gridCount(page);
    const itemsBefore = await headerCount(page);
    await tiles(page).nth(0).click();
    await page.keyboard.press('Delete');
    await toast(page, 'Deleted 1 photo');
    await page.waitForFunction((count) => {
      const label = document.querySelector('[aria-label^="Photo grid, "]')?.getAttribute('aria-label') ?? '';
      return Number(/(\d+)/.exec(label)?.[1]) === count;
    }, before - 1);

    await tiles(page).nth(0).click();
    await tiles(page).nth(1).click({ modifiers: ['Shift'] });
    await tiles(page).nth(0).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete 2 Photos' }).click();
    await toast(page, 'Deleted 2 photos');
    assert.equal(await selectedCount(page), 0);
    await page.waitForFunction(
      (count) => [...document.querySelectorAll('header *')].some((element) => element.textContent === `${count} items`),
      itemsBefore - 3
    );
  });

  test('Recently Deleted restores one and purges one after the confirmation', async () => {
    await page.getByRole('button', { name: 'Recently Deleted' }).click();
    const trash = page.getByRole('listbox', { name: /^Deleted photos, 3 photos$/ });
    await trash.waitFor();
    await page.getByText('Today').first().waitFor();
    await shoot(page, 'trash-light');

    await trash.locator('[data-asset-id]').nth(0).click();
    await page.getByRole('button', { name: /^Restore/ }).click();
    await toast(page, 'Restored 1 photo');
    await page.getByRole('listbox', { name: /^Deleted photos, 2 photos$/ }).waitFor();

    await page.locator('[role="listbox"] [data-asset-id]').nth(0).click();
    await page.keyboard.press('Delete');
    const confirm = page.getByRole('alertdialog');
    await confirm.getByText('1 photo will be permanently deleted from disk.').waitFor();
    await page.keyboard.press('Escape');
    await confirm.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('listbox', { name: /^Deleted photos, 2 photos$/ }).count(), 1);

    // The dialog takes the focus a moment after it opens: an Escape that comes before, and so
    // reaches the grid first, still only closes the dialog. Both keys in one task of the page,
    // where no timer runs between them.
    const early = await page.evaluate(async () => {
      const press = (key) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      press('Delete');
      for (let turn = 0; turn < 50 && !document.querySelector('[role="alertdialog"]'); turn++) await Promise.resolve();
      const onTile = document.activeElement.hasAttribute('data-asset-id');
      press('Escape');
      return onTile;
    });
    assert.equal(early, true, 'the Escape came while the focus was still on the tile');
    await confirm.waitFor({ state: 'detached' });
    assert.equal(await page.locator('[role="listbox"] [data-asset-id][aria-selected="true"]').count(), 1, 'the photo is still selected');

    // The selection and the grid's focus survive the cancel: the key asks again.
    await page.keyboard.press('Delete');
    await confirm.getByText('1 photo will be permanently deleted from disk.').waitFor();
    await shoot(page, 'trash-confirm-light');
    await confirm.getByRole('button', { name: 'Yes, delete forever' }).click();
    await confirm.waitFor({ state: 'detached' });
    await page.getByRole('listbox', { name: /^Deleted photos, 1 photo$/ }).waitFor();
    assert.deepEqual(page.errors.filter((text) => !text.startsWith('[')), []);
  });

  test('screenshots of the screens in dark and in Japanese', async () => {
    for (const [name, scheme, locale] of [
      ['dark', 'dark', 'en-US'],
      ['ja', 'light', 'ja-JP']
    ]) {
      const view = await openWindow(browser, program.pages.main, MAIN, scheme, locale);
      await view.locator('[role="listbox"] [data-asset-id] img').first().waitFor({ timeout: 15000 });
      await view.waitForTimeout(500);
      await shoot(view, `grid-${name}`);
      await view.locator('[role="tab"]').nth(3).click();
      await view.locator('[role="region"] .station').first().waitFor();
      // Past the cross-fade between the browse modes.
      await view.waitForTimeout(600);
      await shoot(view, `timeline-years-${name}`);
      await view.locator('[role="tab"]').nth(0).click();
      // The entries: Search, then the views in their order.
      await view.locator('nav.sidebar .entry').nth(2).click();
      await view.locator('[role="listbox"] [data-asset-id]').first().waitFor();
      await shoot(view, `favorites-${name}`);
      await view.locator('nav.sidebar .entry').nth(8).click();
      await view.locator('[role="listbox"] [data-asset-id]').first().waitFor();
      await view.locator('[role="listbox"] [data-asset-id]').first().click();
      await shoot(view, `trash-${name}`);
      await view.context().close();
    }
  });

  test('Settings shows the library and applies a chosen theme at once', async () => {
    await page.getByRole('button', { name: 'Open settings' }).click();
    const library = page.locator('#settings-library');
    await library.getByRole('heading', { name: 'Library' }).waitFor();
    await library.getByText('Library health').waitFor();
    await library.getByText(/^Checked today · OK$|^Not checked yet$/).waitFor();
    await library.getByText(/^Your library is one folder: /).waitFor();
    await page.getByRole('radiogroup', { name: 'Performance' }).getByRole('radio', { checked: true }).waitFor();
    await page.getByRole('switch', { name: 'Send crash reports' }).waitFor();

    const themes = page.getByRole('group', { name: 'Select theme' });
    await themes.getByRole('radio', { name: 'Dark' }).click();
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await shoot(page, 'settings-dark');
    await themes.getByRole('radio', { name: 'Light' }).click();
    await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
    // The theme is a library setting: back to the system's for whatever opens the library next.
    await themes.getByRole('radio', { name: 'System' }).click();
    assert.deepEqual(page.errors.filter((text) => !text.startsWith('[')), []);
  });

  test('the Add to Album submenu of a tile at the right edge opens beside its menu, not over it', async () => {
    const page = await openWindow(browser, program.pages.main, MAIN);
    await tiles(page).first().waitFor({ timeout: 15000 });
    await scrollGrid(page, 0);
    const edge = await page.evaluate(() => {
      const boxes = [...document.querySelectorAll('[role="listbox"] [data-asset-id]')]
        .map((tile) => tile.getBoundingClientRect())
        .filter((box) => box.top > 100 && box.bottom < innerHeight);
      const right = boxes.reduce((best, box) => (box.right > best.right ? box : best));
      // Clear of the date scrubber along the edge.
      return { x: right.right - 40, y: right.top + right.height / 2 };
    });
    await page.mouse.click(edge.x, edge.y);
    await page.mouse.click(edge.x, edge.y, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Add to Album' }).hover();
    const menus = page.locator('.menu[role="menu"]');
    await menus.nth(1).waitFor();
    const [parent, child] = [await menus.nth(0).boundingBox(), await menus.nth(1).boundingBox()];
    assert.ok(child.x + child.width <= parent.x + 1 || child.x >= parent.x + parent.width - 1,
      `the submenu (${JSON.stringify(child)}) does not cover its menu (${JSON.stringify(parent)})`);
    await page.context().close();
  });
});

describe('a library many screens tall', () => {
  const PHOTOS = 600;
  let tall;

  before(async () => {
    tall = await startProgram();
    const folder = join(tall.home, 'generated');
    mkdirSync(folder);
    execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25', '-frames:v', String(PHOTOS), join(folder, 'frame-%04d.jpg')]);
    const setup = await (await browser.newContext({ viewport: MAIN, bypassCSP: true })).newPage();
    await setup.goto(tall.pages.main);
    await call(setup, 'library_create', { path: join(tall.home, 'Library') });
    await call(setup, 'import_paths', { paths: [folder], importerOffsetMinutes: 0, onEvent: null });
    await setup.context().close();
  });

  after(async () => {
    await tall?.stop();
  });

  /** The rendered tiles outside the viewport and its overscan (two viewport heights above, three below, and a row). */
  async function tilesOutsideTheWindow(view) {
    return view.locator('[role="listbox"]').evaluate((grid) => {
      const port = grid.getBoundingClientRect();
      const boxes = [...grid.querySelectorAll('[data-asset-id]')].map((tile) => tile.getBoundingClientRect());
      const row = Math.max(...boxes.map((box) => box.height));
      const outside = boxes.filter(
        (box) => box.bottom < port.top - 2 * port.height - row || box.top > port.top + 3 * port.height + row
      ).length;
      return { rendered: boxes.length, outside, screens: grid.scrollHeight / grid.clientHeight };
    });
  }

  test('only the window around the viewport holds tiles, at the top and further down', async () => {
    const view = await openWindow(browser, tall.pages.main, MAIN);
    const grid = view.getByRole('listbox', { name: /^Photo grid, / });
    await grid.waitFor({ timeout: 15000 });
    await view.waitForFunction(() => document.querySelectorAll('[role="listbox"] [data-asset-id]').length > 0);
    // Pages load as the grid scrolls: scroll to the end until every photo is listed, then back.
    for (let round = 0; round < 40 && (await gridCount(view)) < PHOTOS; round++) {
      await grid.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await view.waitForTimeout(200);
    }
    assert.equal(await gridCount(view), PHOTOS);
    await scrollGrid(view, 0);
    const top = await tilesOutsideTheWindow(view);
    assert.ok(top.screens > 10, `the library is ${top.screens.toFixed(1)} screens tall`);
    assert.deepEqual({ outside: top.outside, fewer: top.rendered < PHOTOS / 2 }, { outside: 0, fewer: true }, JSON.stringify(top));
    await scrollGrid(view, 'middle');
    const middle = await tilesOutsideTheWindow(view);
    assert.equal(middle.outside, 0, JSON.stringify(middle));
    assert.ok(middle.rendered > 0, 'the middle of the library shows its tiles');
    await view.context().close();
  });
});

describe('a library over twenty years', () => {
  const PHOTOS = 1500;
  let years;

  before(async () => {
    years = await startProgram();
    await fillGeneratedLibrary(years, browser, openWindow, MAIN, PHOTOS);
    // Some without a capture time, which the grid lists after the dated ones.
    execFileSync('sqlite3', ['-cmd', '.timeout 10000', findCatalogue(join(years.home, 'data')), 'UPDATE assets SET capture_time = NULL WHERE rowid % 37 = 0']);
  });

  after(async () => {
    await years?.stop();
  });

  /** Where the scrubber's year labels meet tiles, and how far the content ends past the last tile. */
  function geometry(grid) {
    return grid.evaluate((element) => {
      const tiles = [...element.querySelectorAll('[data-asset-id]')].map((tile) => tile.getBoundingClientRect());
      const labels = [...document.querySelectorAll('[role="slider"] .year')].map((label) => label.getBoundingClientRect());
      const covering = labels.filter((label) =>
        tiles.some((tile) => label.left < tile.right && label.right > tile.left && label.top < tile.bottom && label.bottom > tile.top)
      ).length;
      const lastTile = Math.max(...tiles.map((tile) => tile.bottom));
      const contentEnd = element.getBoundingClientRect().top + element.scrollHeight - element.scrollTop;
      return { labels: labels.length, covering, tail: Math.round(contentEnd - lastTile) };
    });
  }

  /** A window on the library's grid with every photo loaded. */
  async function gridOfAll(viewport) {
    const view = await openWindow(browser, 'about:blank', viewport);
    await withoutReconcile(view.context());
    await view.goto(years.pages.main);
    const grid = view.getByRole('listbox', { name: /^Photo grid, / });
    await tiles(view).first().waitFor({ timeout: 30000 });
    for (let round = 0; round < 100 && (await gridCount(view)) < PHOTOS; round++) {
      await grid.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await view.waitForTimeout(100);
    }
    assert.equal(await gridCount(view), PHOTOS);
    return { view, grid };
  }

  for (const viewport of [MAIN, { width: 1920, height: 1080 }, { width: 900, height: 800 }]) {
    test(`at ${viewport.width}×${viewport.height} the year labels stand beside the tiles and the grid ends at its last row`, async () => {
      const { view, grid } = await gridOfAll(viewport);
      for (const at of ['middle', 'end']) {
        await scrollGrid(view, at);
        await view.getByRole('slider', { name: 'Date scrubber' }).locator('.year').first().waitFor();
        const seen = await geometry(grid);
        assert.ok(seen.labels >= 10, `${at}: ${JSON.stringify(seen)}`);
        assert.equal(seen.covering, 0, `${at}: ${JSON.stringify(seen)}`);
        if (at === 'end') assert.ok(Math.abs(seen.tail) <= 1, `${at}: ${JSON.stringify(seen)}`);
        if (at === 'middle') await shoot(view, `scrubber-years-${viewport.width}`);
      }
      await view.context().close();
    });
  }

  test('while photos are selected the last row scrolls into view above the selection bar', async () => {
    const { view, grid } = await gridOfAll(MAIN);
    await tiles(view).first().click();
    const bar = view.locator('.selection-bar');
    await bar.waitFor();
    await scrollGrid(view, 'end');
    const barTop = (await bar.boundingBox()).y;
    const lastBottom = await grid.evaluate((element) =>
      Math.max(...[...element.querySelectorAll('[data-asset-id]')].map((tile) => tile.getBoundingClientRect().bottom))
    );
    assert.ok(lastBottom <= barTop + 1, `the last row ends at ${lastBottom}, the bar starts at ${barTop}`);
    await shoot(view, 'grid-end-selection-light');
    await view.context().close();
  });
});
