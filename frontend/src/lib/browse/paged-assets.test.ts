import { describe, expect, it, vi } from 'vitest';

import type { AssetRow, AssetsPage } from '$lib/ipc/command-records';
import { PagedAssets } from './paged-assets.svelte';

const asset = (id: string): AssetRow => ({
  id,
  kind: 'photo',
  width: 4,
  height: 3,
  duration_ms: null,
  capture_time_unix_ms: null,
  orientation: null,
  favorite: false,
  has_edits: false,
  missing: false
});

/** A listing of `ids` served in pages whose cursor is the next index; `fail` makes a call reject. */
function catalogue(ids: string[]) {
  const served = { ids, fail: false, calls: 0 };
  const load = async (cursor: string | null, limit: number): Promise<AssetsPage> => {
    served.calls++;
    if (served.fail) throw new Error('offline');
    const from = Number(cursor ?? 0);
    const rows = served.ids.slice(from, from + limit).map(asset);
    const next = from + limit < served.ids.length ? String(from + limit) : null;
    return { rows, next_cursor: next, thumbs: Object.fromEntries(rows.map((row) => [row.id, []])) };
  };
  return { served, load };
}

const numbered = (count: number, prefix = 'a') => Array.from({ length: count }, (_, index) => `${prefix}${index}`);

describe('paged assets', () => {
  it('grows its containers in place page by page, and ends at the last page', async () => {
    const { load } = catalogue(numbered(450));
    const pages = new PagedAssets(load);
    await pages.more();
    const first = pages.listing;
    await pages.more();
    expect(pages.listing).not.toBe(first);
    expect([pages.listing.rows, pages.listing.epoch]).toEqual([first.rows, first.epoch]);
    expect(pages.listing.ids).toHaveLength(400);
    await pages.more();
    expect([pages.listing.byId.size, pages.thumbs.size, pages.ended]).toEqual([450, 450, true]);
    expect(await pages.more()).toBe(false);
  });

  it('keeps what it had when a page fails, and says so until a page arrives', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { served, load } = catalogue(numbered(300));
    const pages = new PagedAssets(load);
    await pages.more();
    served.fail = true;
    await pages.more();
    expect([pages.rows.length, pages.failed, pages.loading, pages.ended]).toEqual([200, true, false, false]);
    served.fail = false;
    await pages.more();
    expect([pages.rows.length, pages.failed]).toEqual([300, false]);
  });

  it('refreshes in place as far as it was shown, in a new epoch, and drops a page a reset overtook', async () => {
    const { served, load } = catalogue(numbered(450));
    const pages = new PagedAssets(load);
    await pages.more();
    await pages.more();
    const before = pages.listing;
    served.ids = numbered(450, 'b').filter((_, index) => index % 10 !== 0);
    expect(await pages.refreshInPlace()).toBe(true);
    expect(pages.listing.epoch).toBe(before.epoch + 1);
    expect(pages.rows.length).toBe(400);
    expect(pages.rows[0].id).toBe('b1');
    await pages.more();
    expect([pages.rows.length, pages.ended]).toEqual([405, true]);

    const overtaken = pages.refreshInPlace();
    void pages.reset();
    expect(await overtaken).toBe(false);
  });

  it('starts a new epoch when ids leave, and keeps it when a late thumbnail or edit flag arrives', async () => {
    const { load } = catalogue(numbered(5));
    const pages = new PagedAssets(load);
    await pages.more();
    const epoch = pages.listing.epoch;
    pages.applyNotices(new Map([['a1', [{ size: 256, path: '/t/a1.webp', width: 256, height: 192 }]]]), new Map([['a2', true]]));
    expect(pages.listing.epoch).toBe(epoch);
    expect(pages.listing.byId.get('a2')?.has_edits).toBe(true);
    expect(pages.rows[2].has_edits).toBe(true);
    pages.removeIds(new Set(['a0', 'a3']));
    expect([pages.listing.epoch, pages.listing.ids]).toEqual([epoch + 1, ['a1', 'a2', 'a4']]);
  });
});
