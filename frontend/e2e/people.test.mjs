// The People screen of the real program in headless Chromium, on a library with one imported
// photo whose faces are put into the catalogue directly: the people show, their missing face
// crops are written, and a person is renamed from the grid.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { startOnePhotoLibrary } from './one-photo-library.mjs';
import { call } from './page-client.mjs';
import { shoot } from './program.mjs';

const ANN = '00000000-0000-4000-8000-000000000001';
const BEA = '00000000-0000-4000-8000-000000000002';

let library;

async function waitFor(condition, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error('the condition did not come true in time');
    await new Promise((done) => setTimeout(done, 100));
  }
}

// Faces as the face pass would leave them: two of Ann's and one of an unnamed person.
const FACES = [
  ['f0000000-0000-4000-8000-000000000001', ANN, 0.1, 0.1, 0.2, 0.25],
  ['f0000000-0000-4000-8000-000000000002', ANN, 0.5, 0.2, 0.15, 0.2],
  ['f0000000-0000-4000-8000-000000000003', BEA, 0.7, 0.5, 0.2, 0.3]
];

before(async () => {
  library = await startOnePhotoLibrary('quillory-people-', 'friends.jpg', (row) =>
    [
      `INSERT INTO people (id, name, created_at, updated_at) VALUES ('${ANN}', 'Ann', 1, 1), ('${BEA}', NULL, 1, 1);`,
      ...FACES.map(
        ([id, person, x, y, w, h]) =>
          `INSERT INTO faces (id, asset_id, person_id, bbox_x, bbox_y, bbox_w, bbox_h, quality) VALUES ` +
          `('${id}', '${row.id}', '${person}', ${x}, ${y}, ${w}, ${h}, 0.9);`
      )
    ].join('\n')
  );
});

after(() => library?.stop());

describe('people', () => {
  test('People shows the faces found, writes their crops, and a person is renamed from the grid', async () => {
    const { context, page, errors } = await library.openMain();
    await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'people' })));
    await page.reload();

    await page.getByRole('button', { name: 'Ann', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Unnamed person' }).waitFor();
    await page.getByText('2 people found · 1 named').waitFor();
    // Opening the screen writes the crops that were missing.
    await waitFor(async () => (await call(page, 'people_list', { includeHidden: false }))[0].cover_crop_path !== null);

    await page.getByRole('button', { name: 'Rename Ann' }).dblclick();
    const field = page.getByRole('textbox', { name: 'Person name' });
    await field.fill('  Anna  ');
    await field.press('Enter');
    await page.getByRole('button', { name: 'Rename Anna' }).waitFor();
    await waitFor(async () => (await call(page, 'people_get', { id: ANN }))?.name === 'Anna');
    await shoot(page, 'people-renamed');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a person’s page renames in place, and merges the person into another picked from the list', async () => {
    const { context, page, errors } = await library.openMain();
    await page.evaluate(() => localStorage.setItem('quillory:main-view', JSON.stringify({ view: 'people' })));
    await page.reload();
    await page.getByRole('button', { name: 'Unnamed person' }).click();

    // Escape leaves the name as it was, Enter keeps the typed one.
    const field = page.getByRole('textbox', { name: 'Person name' });
    await page.getByRole('button', { name: 'Edit name' }).click();
    await field.fill('Bea');
    await field.press('Escape');
    await field.waitFor({ state: 'detached' });
    assert.equal(await page.getByRole('button', { name: 'Edit name' }).textContent().then((text) => text?.trim()), 'Add name');
    await page.getByRole('button', { name: 'Edit name' }).click();
    await field.fill('Bea');
    await field.press('Enter');
    await waitFor(async () => (await call(page, 'people_get', { id: BEA }))?.name === 'Bea');

    await page.getByRole('button', { name: 'Merge into another person' }).click();
    const dialog = page.getByRole('dialog', { name: 'Move Bea’s photos into…' });
    assert.equal(await dialog.getByRole('button', { name: 'Merge', exact: true }).isDisabled(), true);
    // The person merged away is no target of their own.
    assert.equal(await dialog.getByRole('option', { name: /Bea/ }).count(), 0);
    await dialog.getByRole('option', { name: /Ann/ }).click();
    await dialog.getByRole('button', { name: /^Merge into Ann/ }).click();
    await dialog.waitFor({ state: 'detached' });
    await waitFor(async () => {
      const people = await call(page, 'people_list', { includeHidden: false });
      return people.length === 1 && people[0].id === ANN && people[0].face_count === 3;
    });
    assert.deepEqual(errors, []);
    await context.close();
  });
});
