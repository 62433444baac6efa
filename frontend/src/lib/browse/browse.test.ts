import { describe, expect, it, vi } from 'vitest';

import { MEDIA_TYPES } from '$lib/stores/navigation.svelte';
import { durationText } from './formats';
import { arrowTarget } from './grid-keys';
import { GridFlow, layoutJustified, tilesInRect, visibleRange } from './layout';
import { gridMenu, trashMenu } from './menus';
import { prefetchPaths, ThumbPrefetcher } from './prefetch';
import { SelectionStore } from './selection.svelte';
import { moveEntry, normaliseOrder, shownMediaTypes } from './sidebar.svelte';

const item = (id: string, width: number, height: number) => ({ id, width, height });

describe('justified rows', () => {
  it.each([
    ['a wide asset closes a full row at once', [item('a', 5000, 1000)], 200, [1000]],
    ['a short last row keeps the target height', [item('a', 4000, 1000)], 220, [880]],
    ['a panorama counts as aspect 10', [item('p', 100000, 100)], 100, [1000]],
    ['a strip counts as aspect 0.1', [item('s', 1, 100)], 220, [22]],
    ['unknown sizes count as squares', [item('a', Number.NaN, 1), item('b', 0, 5)], 220, [220, 220]]
  ])('%s', (_, items, height, widths) => {
    const [row] = layoutJustified(items, 1000).rows;
    expect(row.height).toBeCloseTo(height, 6);
    row.tiles.forEach((tile, index) => expect(tile.width).toBeCloseTo(widths[index], 6));
  });

  it('leaves three squares in 1000 px as one short row ending at 668', () => {
    const layout = layoutJustified([item('a', 1, 1), item('b', 1, 1), item('c', 1, 1)], 1000);
    const last = layout.rows[0].tiles[2];
    expect(layout.rows).toHaveLength(1);
    expect(last.x + last.width).toBe(668);
    expect(layout.totalHeight).toBe(220);
  });

  it('stacks rows with the gap, and is empty without width or items', () => {
    const layout = layoutJustified([item('a', 5, 1), item('b', 5, 1), item('c', 1, 1)], 1000);
    expect(layout.rows.map((row) => row.y)).toEqual([0, 204, 408]);
    expect(layout.totalHeight).toBe(628);
    expect(layoutJustified([item('a', 1, 1)], 0)).toEqual({ rows: [], totalHeight: 0 });
    expect(layoutJustified([], 500).rows).toEqual([]);
  });
});

describe('growing layout', () => {
  // Shapes that close rows after one, two, three or more items.
  const shapes = [item('', 5, 1), item('', 1, 1), item('', 3, 2), item('', 1, 3), item('', 16, 9), item('', 0, 0)];
  const items = Array.from({ length: 500 }, (_, index) => ({ ...shapes[(index * 7) % shapes.length], id: `i${index}` }));

  it.each([
    ['one item at a time', 1],
    ['pages of 7', 7],
    ['pages of 200', 200]
  ])('lays out %s exactly as all at once', (_, size) => {
    const whole = new GridFlow(1000);
    whole.append(items);
    const grown = new GridFlow(1000);
    for (let start = 0; start < items.length; start += size) grown.append(items.slice(start, start + size));
    expect(grown.bands).toEqual(whole.bands);
    expect(grown.totalHeight).toBe(whole.totalHeight);
    expect(grown.rowIds).toEqual(whole.rowIds);
    expect([...grown.placed]).toEqual([...whole.placed]);
  });

  it('keeps full rows as they were and re-flows only the unfinished last row', () => {
    const flow = new GridFlow(1000);
    flow.append([item('a', 5, 1), item('b', 1, 1)]);
    const full = flow.bands[0];
    flow.append([item('c', 4, 1)]);
    expect(flow.bands[0]).toBe(full);
    expect(flow.rowIds).toEqual([['a'], ['b', 'c']]);
    expect(flow.placed.get('b')).toMatchObject({ row: 1, y: 204, x: 0, width: 199.2, height: 199.2 });
  });

  it('stacks sections under their headings without further gaps, each laid out on its own', () => {
    const flow = new GridFlow(1000);
    flow.heading('today', 40);
    flow.append([item('a', 1, 1)]);
    flow.heading('yesterday', 40);
    flow.append([item('b', 1, 1)]);
    flow.append([item('c', 1, 1)]);
    expect(flow.bands.map((band) => [band.heading ?? band.tiles.map((tile) => tile.id).join(), band.y])).toEqual([
      ['today', 0],
      ['a', 40],
      ['yesterday', 260],
      ['b,c', 300]
    ]);
    expect(flow.totalHeight).toBe(520);
    expect(flow.placed.get('c')).toMatchObject({ row: 1, y: 300 });
  });
});

describe('virtual window', () => {
  const rows = Array.from({ length: 100 }, (_, index) => ({ y: index * 100, height: 96 }));

  it.each([
    ['two viewports above and three below', 5000, 500, [40, 65]],
    ['from the first row at the top', 0, 300, [0, 9]],
    ['from row 0 to the end when scrolled past everything', 20000, 300, [0, 100]],
    ['nothing without a viewport', 100, 0, [0, 0]]
  ])('renders %s', (_, top, height, expected) => {
    expect(visibleRange(rows, top as number, height as number)).toEqual(expected);
  });

  it('keeps only a few rows of a 100 000-asset library', () => {
    const layout = layoutJustified(Array.from({ length: 100_000 }, (_, index) => item(String(index), 3, 2)), 1200);
    const [start, end] = visibleRange(layout.rows, layout.totalHeight / 2, 800);
    // Five viewports of rows about 200 px high.
    expect(end - start).toBeLessThanOrEqual(21);
    expect(layout.rows[start].y + layout.rows[start].height).toBeGreaterThanOrEqual(layout.totalHeight / 2 - 1600);
  });
});

describe('selection', () => {
  const order = ['A', 'B', 'C', 'D', 'E'];

  it('ranges from the anchor with shift, toggles with meta and keeps the anchor', () => {
    const selection = new SelectionStore();
    selection.select('A', 'none', order);
    selection.select('D', 'shift', order);
    expect([selection.list(), selection.anchor]).toEqual([['A', 'B', 'C', 'D'], 'A']);
    selection.select('C', 'meta', order);
    expect([selection.list(), selection.anchor]).toEqual([['A', 'B', 'D'], 'C']);
    selection.select('A', 'shift', order);
    expect([selection.list(), selection.anchor]).toEqual([['A', 'B', 'C'], 'C']);
  });

  it('selects only the asset on shift without an anchor, or with the anchor gone', () => {
    const selection = new SelectionStore();
    selection.select('C', 'shift', order);
    expect([selection.list(), selection.anchor]).toEqual([['C'], 'C']);
    selection.select('E', 'shift', ['D', 'E']);
    expect([selection.list(), selection.anchor]).toEqual([['E'], 'E']);
  });

  it('keeps a selection that holds the right-clicked asset, else replaces it', () => {
    const selection = new SelectionStore();
    selection.setMany(order);
    selection.rightClick('C');
    expect(selection.size).toBe(5);
    selection.rightClick('Z');
    expect([selection.list(), selection.anchor]).toEqual([['Z'], 'Z']);
  });

  it('moves a dropped anchor to the first remaining id on keepOnly', () => {
    const selection = new SelectionStore();
    selection.setMany(['B', 'C', 'D']);
    selection.keepOnly(new Set(['C', 'D']));
    expect([selection.list(), selection.anchor]).toEqual([['C', 'D'], 'C']);
    selection.keepOnly(new Set());
    expect([selection.list(), selection.anchor]).toEqual([[], null]);
  });
});

describe('marquee hit test and arrow keys', () => {
  const flow = new GridFlow(1000);
  flow.append([item('a', 1, 1), item('b', 1, 1), item('c', 3, 1), item('d', 1, 1), item('e', 1, 1)]);
  const { placed, rowIds } = flow;
  const order = ['a', 'b', 'c', 'd', 'e'];

  it('counts tiles whose edges only touch the rectangle, in layout order', () => {
    const b = placed.get('b')!;
    expect(tilesInRect(flow.tileRows, { left: b.x - 4, top: 10, right: b.x, bottom: 12 })).toEqual(['a', 'b']);
    const d = placed.get('d')!;
    expect(tilesInRect(flow.tileRows, { left: 0, top: d.y - 4, right: 1000, bottom: d.y })).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('moves along the order, clamps at the ends, and takes the nearest tile of the next row', () => {
    expect(rowIds.length).toBe(2);
    expect(arrowTarget('ArrowRight', 'e', order, placed, rowIds, true)).toBe('e');
    expect(arrowTarget('ArrowLeft', null, order, placed, rowIds, true)).toBe('a');
    expect(arrowTarget('ArrowDown', 'a', order, placed, rowIds, true)).toBe(rowIds[1][0]);
    expect(arrowTarget('ArrowUp', 'a', order, placed, rowIds, false)).toBeNull();
    expect(arrowTarget('ArrowUp', 'a', order, placed, rowIds, true)).toBe('a');
    expect(arrowTarget('ArrowUp', 'gone', order, placed, rowIds, true)).toBeNull();
  });
});

describe('menus', () => {
  const t = (key: string, values?: Record<string, unknown>) => (values ? `${key}(${JSON.stringify(values)})` : key);
  const base = { t, platform: 'windows' as const, count: 1, kind: 'photo' as const, favorite: false, albums: [] };
  const actions = (entries: ReturnType<typeof gridMenu>) =>
    entries.map((entry) => (entry.type === 'separator' ? '-' : entry.type === 'item' ? entry.action : `>${entry.label}`));

  it('offer the single-photo entries only for one photo', () => {
    expect(actions(gridMenu(base))).toEqual(['open', 'edit', '-', 'favorite-add', '>menu.addToAlbum', '-', 'reveal', 'copy-image', 'export', '-', 'delete']);
    expect(actions(gridMenu({ ...base, count: 5, kind: null, favorite: true }))).toEqual(['-', 'favorite-add', '>menu.addToAlbum', '-', 'export', '-', 'delete']);
    expect(actions(gridMenu({ ...base, kind: 'video', favorite: true }))).toEqual(['open', '-', 'favorite-remove', '>menu.addToAlbum', '-', 'reveal', 'export', '-', 'delete']);
  });

  it('name the platform, count the selection and show the Delete key', () => {
    expect(gridMenu({ ...base, count: 5, kind: null }).at(-1)).toMatchObject({
      label: 'menu.deletePhotos({"count":5})',
      shortcut: 'shortcuts.key.delete',
      destructive: true
    });
    const reveal = gridMenu({ ...base, platform: 'linux' }).find((entry) => entry.type === 'item' && entry.action === 'reveal');
    expect(reveal).toMatchObject({ label: 'menu.revealInFileManager' });
    expect(trashMenu({ ...base, platform: 'mac' }).at(-1)).toMatchObject({ action: 'purge', shortcut: '⌫' });
  });

  it('hold a disabled No Albums without manual albums, else the albums', () => {
    expect(gridMenu(base).find((entry) => entry.type === 'submenu')).toMatchObject({ entries: [{ label: 'menu.noAlbums', disabled: true }] });
    const albums = [{ id: 'x', name: 'Trip' }];
    expect(gridMenu({ ...base, albums }).find((entry) => entry.type === 'submenu')).toMatchObject({
      entries: [{ action: 'add-to-album', label: 'Trip', albumId: 'x' }]
    });
  });
});

describe('thumbnail pre-fetch', () => {
  const rows = Array.from({ length: 20 }, (_, index) => ({ y: index * 100, height: 100, tiles: [{ id: `r${index}` }] }));
  const thumbsById = Object.fromEntries(
    rows.map((row) => [row.tiles[0].id, [{ size: 512, path: `/t/${row.tiles[0].id}.webp`, width: 1, height: 1 }]])
  );
  const at = (scrollTop: number) => ({ rows, thumbsById, scrollTop, viewportHeight: 200 });

  it('takes three viewports ahead going down, and the rows above nearest first going up', () => {
    expect(prefetchPaths(at(500), 'down')).toEqual(['/t/r7.webp', '/t/r8.webp', '/t/r9.webp', '/t/r10.webp', '/t/r11.webp', '/t/r12.webp']);
    expect(prefetchPaths(at(500), 'up')).toEqual(['/t/r4.webp', '/t/r3.webp', '/t/r2.webp', '/t/r1.webp', '/t/r0.webp']);
  });

  it('sends once per pause, follows the direction and never sends the same list twice', () => {
    vi.useFakeTimers();
    const sent: string[][] = [];
    const prefetcher = new ThumbPrefetcher((paths) => sent.push(paths));
    prefetcher.update(at(0));
    prefetcher.update(at(100));
    vi.advanceTimersByTime(120);
    prefetcher.update(at(100));
    vi.advanceTimersByTime(120);
    prefetcher.update(at(50));
    vi.advanceTimersByTime(120);
    prefetcher.dispose();
    vi.useRealTimers();
    expect(sent.map((paths) => paths[0])).toEqual(['/t/r3.webp']);
  });
});

describe('sidebar order and durations', () => {
  const known = ['library', 'favorites', 'memories', 'recents', 'people', 'albums', 'map', 'recently-deleted'] as const;

  it('keeps the known stored keys first, then the missing ones in default order', () => {
    expect(normaliseOrder(['map', 'people', 'unknown', 3], known)).toEqual([
      'map', 'people', 'library', 'favorites', 'memories', 'recents', 'albums', 'recently-deleted'
    ]);
    expect(normaliseOrder('map', known)).toBeNull();
    expect(moveEntry(['a', 'b', 'c'], 0, 9)).toEqual(['b', 'c', 'a']);
    expect(moveEntry(['a', 'b', 'c'], 0, 0)).toEqual(['a', 'b', 'c']);
  });

  it('sorts the media types by their labels until the user orders them', () => {
    const labels: Record<string, string> = {
      videos: 'Videos', selfies: 'Selfies', portrait: 'Portrait', panoramas: 'Panoramas',
      time_lapse: 'Time-lapse', slo_mo: 'Slo-mo', screenshots: 'Screenshots', screen_recordings: 'Screencasts'
    };
    expect(shownMediaTypes(null, (key) => labels[key], 'en').map((key) => labels[key])).toEqual([
      'Panoramas', 'Portrait', 'Screencasts', 'Screenshots', 'Selfies', 'Slo-mo', 'Time-lapse', 'Videos'
    ]);
    expect(shownMediaTypes([...MEDIA_TYPES], (key) => labels[key], 'en')).toEqual([...MEDIA_TYPES]);
  });

  it.each([
    [59_500, '0:59'],
    [670, '0:01'],
    [3_725_000, '1:02:05'],
    [0, '0:00'],
    [null, '0:00']
  ])('writes %s ms of video as %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});
