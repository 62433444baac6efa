import { describe, expect, it } from 'vitest';

import type { Album, AssetsPage } from '$lib/commands/albums';
import { insertAlbum, orderedAlbums, readOrder } from './album-order';
import { albumSource, readRows, type AlbumPageCommands } from './album-pages';
import { AlbumsStore, type AlbumsCommands } from './albums-store.svelte';

function album(name: string, extra: Partial<Album> = {}): Album {
  return {
    id: name,
    name,
    kind: 'manual',
    cover_asset_id: null,
    sort_order: 0,
    created_at_unix_ms: 0,
    rule_json: null,
    asset_count: 0,
    ...extra
  };
}

function page(ids: string[], next: string | null): AssetsPage {
  return {
    rows: ids.map((id) => ({
      id,
      kind: 'photo',
      width: 1,
      height: 1,
      duration_ms: null,
      capture_time_unix_ms: null,
      orientation: 1,
      favorite: false,
      has_edits: false,
      missing: false
    })),
    next_cursor: next,
    thumbs: {}
  };
}

describe('album order', () => {
  it('sorts names ignoring case and accents, keeping equal names in list order', () => {
    const list = [album('b'), album('Ä'), album('a')];
    expect(orderedAlbums(list, 'name-asc', 'en').map((a) => a.name)).toEqual(['Ä', 'a', 'b']);
    expect(orderedAlbums(list, 'custom', 'en').map((a) => a.name)).toEqual(['b', 'Ä', 'a']);
    expect(readOrder('bogus')).toBe('custom');
  });

  it('inserts a new album by sort order, then creation time', () => {
    const list = [album('x', { sort_order: 0, created_at_unix_ms: 5 }), album('y', { sort_order: 1 })];
    expect(insertAlbum(list, album('n', { sort_order: 0, created_at_unix_ms: 9 })).map((a) => a.id)).toEqual([
      'x',
      'n',
      'y'
    ]);
  });
});

describe('album pages', () => {
  const calls: string[] = [];
  const pages: AlbumPageCommands = {
    memberPage: async (id, cursor) => {
      calls.push(`member ${id} ${cursor}`);
      return cursor === null ? page(['m1', 'm2'], 'c1') : page(['m3'], null);
    },
    memberCount: async () => 3,
    smartPage: async (rule) => {
      calls.push(`smart ${JSON.stringify(rule)}`);
      return page(['s1'], null);
    },
    smartCount: async () => 1
  };

  it('reads a smart album through its rule, not its empty member pages', async () => {
    const smart = album('fav', { kind: 'smart', rule_json: '{"kind":"predicate","field":"favorite","op":"is"}' });
    const source = albumSource(smart, pages);
    expect((await source.page(null)).rows.map((r) => r.id)).toEqual(['s1']);
    expect(await source.count()).toBe(1);
    expect(calls.at(-1)).toBe('smart {"kind":"predicate","field":"favorite","op":"is"}');
    await expect(albumSource(album('bad', { kind: 'smart', rule_json: '{' }), pages).page(null)).rejects.toMatch(
      'not valid JSON'
    );
  });

  it('re-reads as many members as were loaded, page after page', async () => {
    calls.length = 0;
    const rows = await readRows(albumSource(album('trips'), pages), 3);
    expect(rows.rows.map((r) => r.id)).toEqual(['m1', 'm2', 'm3']);
    expect(calls).toEqual(['member trips null', 'member trips c1']);
  });
});

describe('albums store', () => {
  function store(overrides: Partial<AlbumsCommands> = {}) {
    const sent: string[] = [];
    const commands: AlbumsCommands = {
      list: async () => [album('a')],
      createManual: async (name) => {
        sent.push(name);
        return album(name, { created_at_unix_ms: 1 });
      },
      rename: async () => null,
      remove: async () => null,
      ...overrides
    };
    return { albums: new AlbumsStore(commands), sent };
  }

  it('creates with the trimmed name and keeps the list on failures', async () => {
    const { albums, sent } = store();
    await albums.reload();
    expect((await albums.createManual('  Trips  '))?.name).toBe('Trips');
    expect(sent).toEqual(['Trips']);
    expect(albums.albums.map((a) => a.name)).toEqual(['a', 'Trips']);
    const failing = store({ rename: () => Promise.reject('no such album'), list: () => Promise.reject('closed') });
    await expect(failing.albums.reload()).rejects.toBe('closed');
    expect(failing.albums.loaded).toBe(true);
    await failing.albums.renameAlbum('a', 'b');
    expect(failing.albums.error).toBe('no such album');
  });

  it('renames to the trimmed text, and sends nothing for a blank or unchanged name', async () => {
    const renamed: string[] = [];
    const { albums } = store({ rename: async (id, name) => renamed.push(`${id}=${name}`) });
    await albums.reload();
    for (const text of ['   ', ' a ', '  Trips ']) await albums.renameAlbum('a', text);
    expect(renamed).toEqual(['a=Trips']);
    expect(albums.albums.map((a) => a.name)).toEqual(['Trips']);
  });
});

describe('album tiles', async () => {
  const { clickSelection, dropPosition } = await import('./tile-selection');
  const ids = ['a', 'b', 'c', 'd'];

  it('selects by click, toggles with the modifier and extends a range with Shift', () => {
    const none = { toggle: false, range: false };
    expect(clickSelection(['a'], 'a', ids, 'c', none)).toEqual(['c']);
    expect(clickSelection(['a'], 'a', ids, 'c', { toggle: true, range: false })).toEqual(['a', 'c']);
    expect(clickSelection(['a', 'c'], 'a', ids, 'a', { toggle: true, range: false })).toEqual(['c']);
    expect(clickSelection(['d'], 'd', ids, 'b', { toggle: false, range: true })).toEqual(['b', 'c', 'd']);
  });

  it('moves a dragged member before an earlier tile and after a later one', () => {
    expect(dropPosition(ids, 'd', 'a')).toBe(0);
    expect(dropPosition(ids, 'a', 'c')).toBe(2);
    expect(dropPosition(ids, 'b', 'b')).toBe(1);
  });
});
