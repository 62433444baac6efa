import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LibraryTag, SearchResults } from '$lib/ipc/command-records';
import { arrowIndex, clampIndex, nextIndex, previousIndex } from '$lib/ui/list-index';
import { movedTheme, tagMatches } from './search-logic';
import { emptyResults, SearchStore, type SearchCommands } from './search-store.svelte';

function tag(id: string, name: string, theme = 'nature', count = 1, names = [name]): LibraryTag {
  return { id, name, names, count, theme, theme_name: theme, theme_rank: theme === 'nature' ? 0 : 1 };
}

function withAlbum(name: string): SearchResults {
  return { ...emptyResults(), albums: [{ id: name, name, kind: 'manual', asset_count: 1 }] };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('search logic', () => {
  it('clamps and wraps the highlight', () => {
    expect([clampIndex(-1, 0), clampIndex(-1, 3), clampIndex(7, 3), clampIndex(1, 3)]).toEqual([-1, 0, 2, 1]);
    expect([nextIndex(-1, 3), nextIndex(2, 3), nextIndex(0, 0)]).toEqual([0, 0, -1]);
    expect([previousIndex(0, 3), previousIndex(-1, 3), previousIndex(2, 3)]).toEqual([2, 2, 1]);
    expect([arrowIndex('ArrowDown', 2, 3), arrowIndex('ArrowUp', -1, 3), arrowIndex('Enter', 1, 3)]).toEqual([0, 2, null]);
  });

  it('matches tag names and their words without accents or case', () => {
    expect(tagMatches(tag('1', 'Sea-side'), 'side', 'en')).toBe(true);
    expect(tagMatches(tag('1', 'Sea-side'), 'sea', 'en')).toBe(true);
    expect(tagMatches(tag('1', 'Café'), 'cafe', 'en')).toBe(true);
    expect(tagMatches(tag('1', 'Beach'), 'each', 'en')).toBe(false);
  });

  it('moves between themes with tags, wrapping around', () => {
    expect(movedTheme(['a', 'c'], 'c', 1)).toBe('a');
    expect(movedTheme(['a', 'c'], 'a', -1)).toBe('c');
    expect(movedTheme([], 'a', 1)).toBeNull();
  });
});

describe('search store', () => {
  function store(overrides: Partial<SearchCommands> = {}) {
    const commands: SearchCommands = {
      query: vi.fn(async (text: string) => withAlbum(text)),
      tagResults: vi.fn(async () => emptyResults()),
      libraryTags: vi.fn(async () => []),
      ...overrides
    };
    return { search: new SearchStore(commands), commands };
  }

  it('sends one search 180 ms after the last keystroke and highlights the first item', async () => {
    const { search, commands } = store();
    search.setQuery('be');
    await vi.advanceTimersByTimeAsync(100);
    search.setQuery('bea');
    await vi.advanceTimersByTimeAsync(179);
    expect(commands.query).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(commands.query).toHaveBeenCalledTimes(1);
    expect(commands.query).toHaveBeenCalledWith('bea');
    expect(search.items).toEqual([{ kind: 'album', id: 'bea', name: 'bea', smart: false, count: 1 }]);
    expect(search.selectedIndex).toBe(0);
    expect(search.loading).toBe(false);
  });

  it('drops the answer of an older query that arrives after a newer one', async () => {
    const answers: Record<string, (r: SearchResults) => void> = {};
    const { search } = store({ query: (text) => new Promise((done) => (answers[text] = done)) });
    search.setQuery('old');
    await vi.advanceTimersByTimeAsync(180);
    search.setQuery('new');
    await vi.advanceTimersByTimeAsync(180);
    answers.new(withAlbum('new'));
    answers.old(withAlbum('old'));
    await vi.advanceTimersByTimeAsync(0);
    expect(search.results.albums[0].name).toBe('new');
  });

  it('browses by theme above six tags, and choosing tags narrows without text searches', async () => {
    const tags = [...'abcdefg'].map((id, i) => tag(id, `tag ${id}`, i < 4 ? 'nature' : 'food', 10 - i));
    const { search, commands } = store({ libraryTags: vi.fn(async () => tags) });
    await search.loadLibraryTags('en');
    expect(search.browsing).toBe(true);
    expect(search.tagHits.map((t) => t.id)).toEqual(['a', 'b', 'c', 'd']);
    search.moveTheme(1);
    expect(search.tagHits.map((t) => t.id)).toEqual(['e', 'f', 'g']);
    await search.addTag(tags[0]);
    expect(commands.tagResults).toHaveBeenCalledWith(['a']);
    search.setQuery('tag');
    await vi.advanceTimersByTimeAsync(500);
    expect(commands.query).not.toHaveBeenCalled();
    await search.removeLastTag();
    expect(search.chosen).toEqual([]);
  });

  it('lists five tags with an empty query instead of browsing, and forgets the query on close', async () => {
    const tags = [...'abcde'].map((id) => tag(id, id));
    const { search } = store({ libraryTags: vi.fn(async () => tags) });
    await search.loadLibraryTags('en');
    expect(search.browsing).toBe(false);
    expect(search.tagHits).toHaveLength(5);
    search.searchFor('x');
    search.closeOverlay();
    expect(search.query).toBe('');
    expect(search.libraryTags).toHaveLength(5);
  });
});
