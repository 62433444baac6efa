// Live Text in the viewer of the real program in headless Chromium, on a library with one photo
// whose recognised lines are put into the catalogue directly: the overlay lays a box over each
// line, and the selected text is copied with the keys and from the context menu. The settings
// show that photo as read and the scene model as one to download, and a model server that
// refuses every file fails the download of the pack asked for.
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { startOnePhotoLibrary } from './one-photo-library.mjs';
import { shoot } from './program.mjs';

let library;
let models;

// Copies the current selection as the Ctrl+C of the page would, and answers what the page put
// on the clipboard.
function copiedText(page) {
  return page.evaluate(() => {
    let text = null;
    const read = (event) => (text = event.clipboardData.getData('text/plain'));
    addEventListener('copy', read);
    document.execCommand('copy');
    removeEventListener('copy', read);
    return text;
  });
}

before(async () => {
  models = createServer((_request, response) => response.writeHead(503).end());
  await new Promise((listening) => models.listen(0, '127.0.0.1', listening));
  process.env.QUILLORY_MODELS_URL = `http://127.0.0.1:${models.address().port}`;
  // Two lines as the recogniser would leave them, read at half the photo's size.
  library = await startOnePhotoLibrary('quillory-live-text-', 'sign.jpg', ({ id }) =>
    [
      `INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('${id}', 320, 240, 1);`,
      `INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ` +
        `('${id}', 0, 'OPEN DAILY', 0.97, '[20,20,150,20,150,40,20,40]'), ` +
        `('${id}', 1, 'from 9 to 5', 0.93, '[20,60,130,60,130,80,20,80]');`,
      `UPDATE assets SET ocr_status = 'scanned' WHERE id = '${id}';`
    ].join('\n')
  );
});

after(async () => {
  await library?.stop();
  models?.close();
});

describe('live text', () => {
  test('the overlay shows the stored lines, and a line is copied with the keys and the menu', async () => {
    const { context, page, errors } = await library.openMain();
    const tile = page.locator(`.tile[data-asset-id="${library.row.id}"]`);
    await tile.waitFor();
    await tile.dblclick();
    const viewer = page.getByRole('dialog', { name: 'Photo viewer' });
    await viewer.locator('img.photo.loaded').waitFor();

    const toggle = viewer.getByRole('button', { name: 'Toggle Live Text' });
    // Nothing can be recognised here, so the button waits for the photo's stored text.
    await page.waitForFunction(() => document.querySelector('[aria-label="Toggle Live Text"]')?.disabled === false);
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    const overlay = viewer.getByRole('region', { name: 'Recognized text' });
    const lines = overlay.locator('[data-line-index]');
    await lines.nth(1).waitFor();
    assert.deepEqual(await lines.allTextContents(), ['OPEN DAILY', 'from 9 to 5']);
    // The boxes lie on the photo's natural grid: the source was read at half size.
    const first = await lines.nth(0).evaluate((line) => [line.style.left, line.style.top, line.style.height]);
    assert.deepEqual(first, ['40px', '40px', '40px']);
    await overlay.locator('.mark').last().evaluate((mark) => Promise.all(mark.getAnimations().map((run) => run.finished)));
    await shoot(page, 'live-text-overlay');

    // Select-all takes every line; the copy keeps the blank line between the rows.
    await overlay.locator('.layer').click();
    await page.keyboard.press('Control+a');
    assert.equal(await copiedText(page), 'OPEN DAILY\n\nfrom 9 to 5');

    // One line selected, copied from the context menu.
    await lines.nth(0).evaluate((line) => getSelection().selectAllChildren(line));
    assert.equal(await copiedText(page), 'OPEN DAILY');
    await lines.nth(0).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Copy Text' }).click();
    await page.getByText('Copied text').waitFor();

    await toggle.click();
    await overlay.waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Settings shows how far text recognition and tagging have come, with nothing installed', async () => {
    const { context, page, errors } = await library.openMain();
    await page.getByRole('button', { name: 'Open settings' }).click();

    const liveText = page.locator('#settings-live-text');
    await liveText.getByRole('heading', { name: 'Live Text' }).waitFor();
    await liveText.getByText('1 photo indexed · 0 waiting').waitFor();
    // The engine is the runtime's package and the text detector, at the sizes of the program's table.
    await liveText.getByText(/^Download a language pack to start\. .* The first download also installs the 118\u00a0MB/).waitFor();
    const packs = liveText.getByRole('list', { name: 'Live Text' }).getByRole('listitem');
    assert.equal(await packs.count(), 3);
    await packs.nth(1).getByText('Chinese & Japanese').waitFor();
    await packs.nth(1).getByText(/· 17\u00a0MB download$/).waitFor();
    assert.equal(await liveText.getByRole('button', { name: 'Download' }).count(), 3);
    // The one photo was read before: nothing waits, and without a pack nothing could run.
    await liveText.getByText('Every photo is indexed.').waitFor();
    assert.equal(await liveText.getByRole('button', { name: 'Index library' }).isDisabled(), true);

    const scenes = page.locator('#settings-scenes');
    await scenes.getByRole('heading', { name: 'Scenes and objects' }).waitFor();
    await scenes.getByText('0 items tagged · 1 waiting').waitFor();
    // Both encoders of the scene model, at the sizes of the program's table.
    await scenes.getByText(/^About 200 scenes and objects, .* · 154\u00a0MB download$/).waitFor();
    await scenes.getByText(/^Download the model to start\./).waitFor();
    assert.equal(await scenes.getByRole('button', { name: 'Download' }).isDisabled(), false);
    await scenes.getByText(/^Tags every photo and video that has no tags yet\./).waitFor();
    assert.equal(await scenes.getByRole('button', { name: 'Index library' }).isDisabled(), true);
    await scenes.scrollIntoViewIfNeeded();
    await shoot(page, 'settings-live-text-scenes');

    // The server answers 503: the section names that answer and the file, with the program's
    // reason under it, and offers only the pack that failed again.
    await packs.nth(0).getByRole('button', { name: 'Download' }).click();
    const alert = liveText.getByRole('alert');
    // The address came from the variable, which the text names instead of the settings' field.
    await alert
      .getByText(/^The model server in QUILLORY_MODELS_URL \(http:\/\/127\.0\.0\.1:\d+\) answered 503 for ch_PP-OCRv5_det_mobile\.onnx instead of sending it\. Check that variable’s address/)
      .waitFor();
    await alert.getByText(/\/ocr\/pp-ocrv5-rapidocr-3\.9\.2\/det\/ch_PP-OCRv5_det_mobile\.onnx responded 503 Service Unavailable$/).waitFor();
    assert.equal(await packs.nth(0).getByRole('button', { name: 'Try again' }).count(), 1);
    assert.equal(await liveText.getByRole('button', { name: 'Download' }).count(), 2);
    await shoot(page, 'settings-download-failed');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
