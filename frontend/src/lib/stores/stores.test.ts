import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { CrashReportingStore } from './crash-reporting.svelte';
import { LibraryStatusStore, recognisedFailure, type LibraryStatus } from './library-status.svelte';
import { NavigationStore, restorePlace } from './navigation.svelte';
import { ThemeStore } from './theme.svelte';
import { UpdateStore } from './update.svelte';

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('navigation', () => {
  it.each([
    [undefined, 'library', null, null],
    ['not json', 'library', null, null],
    [[1], 'library', null, null],
    [{ view: 'settings' }, 'library', null, null],
    [{ view: 'nowhere' }, 'library', null, null],
    [{ view: 'album' }, 'library', null, null],
    [{ view: 'album', albumId: 'a1' }, 'album', 'a1', null],
    [{ view: 'media-type', mediaType: 'gifs' }, 'library', null, null],
    [{ view: 'media-type', mediaType: 'slo_mo' }, 'media-type', null, 'slo_mo'],
    [{ view: 'people', albumId: 'stray' }, 'people', null, null]
  ])('restores %j as %s', (stored, view, albumId, mediaType) => {
    expect(restorePlace(stored)).toEqual({ view, albumId, mediaType });
  });

  it('remembers every view but settings under its key', () => {
    storage.setItem('quillory:main-view', '{"view":"album","albumId":"a7"}');
    const cleared = vi.fn();
    const navigation = new NavigationStore(cleared);
    expect([navigation.view, navigation.currentAlbumId]).toEqual(['album', 'a7']);
    navigation.showMediaType('videos');
    expect(JSON.parse(storage.getItem('quillory:main-view') ?? '')).toEqual({
      view: 'media-type',
      albumId: null,
      mediaType: 'videos'
    });
    navigation.showSettings('privacy');
    expect([navigation.view, navigation.settingsSection, navigation.currentMediaType]).toEqual([
      'settings',
      'privacy',
      null
    ]);
    expect(JSON.parse(storage.getItem('quillory:main-view') ?? '').view).toBe('media-type');
    expect(cleared).toHaveBeenCalledTimes(2);
  });
});

describe('theme', () => {
  const commands = (read: () => Promise<unknown>, write = vi.fn(async () => null)) => ({
    read,
    write,
    remember: vi.fn(async () => null)
  });

  it('follows the system without a library and takes the library setting once one is open', async () => {
    const noLibrary = commands(() => Promise.reject('no library is currently open'));
    const store = new ThemeStore(noLibrary);
    await store.load();
    expect([store.mode, store.loaded]).toEqual(['system', true]);
    expect(noLibrary.remember).not.toHaveBeenCalled();

    const withLibrary = commands(async () => 'dark');
    const opened = new ThemeStore(withLibrary);
    await opened.load();
    expect([opened.mode, opened.resolved]).toEqual(['dark', 'dark']);
    expect(withLibrary.remember).toHaveBeenCalledWith('dark');

    const odd = new ThemeStore(commands(async () => null));
    await odd.load();
    expect(odd.mode).toBe('system');
  });

  it('returns to the previous theme when the setting cannot be written', async () => {
    const failing = commands(async () => 'light', vi.fn(() => Promise.reject('read-only')));
    const store = new ThemeStore(failing);
    await store.load();
    const change = store.setMode('dark');
    expect(store.mode).toBe('dark');
    await change;
    expect([store.mode, store.resolved]).toEqual(['light', 'light']);
    expect(failing.remember).toHaveBeenCalledTimes(1);
  });
});

describe('library status', () => {
  const ready: LibraryStatus = {
    kind: 'ready',
    root: '/photos',
    stats: { library_uuid: 'u', schema_version: 3, asset_count: 0, total_size_bytes: 0 }
  };

  it('keeps the status and the failure text when a call fails', async () => {
    const create = vi.fn(() => Promise.reject('the disk is full'));
    const store = new LibraryStatusStore({
      status: async () => ({ kind: 'no_library_configured', default_location: '/home/a/Quillory Library' }),
      create,
      openAt: async () => ready,
      stats: async () => ready.stats
    });
    await store.refresh();
    expect(await store.create()).toBe(false);
    expect(create).toHaveBeenCalledWith(undefined);
    expect([store.status?.kind, store.error, store.loading]).toEqual(['no_library_configured', 'the disk is full', false]);
    expect(await store.openAt('/photos')).toBe(true);
    expect([store.status?.kind, store.error]).toEqual(['ready', null]);
  });

  it('reads the counts again without opening the library anew, and keeps them when that fails', async () => {
    const status = vi.fn(async (): Promise<LibraryStatus> => ready);
    const counts = [{ ...ready.stats, asset_count: 7 }, null];
    const store = new LibraryStatusStore({
      status,
      create: vi.fn(),
      openAt: vi.fn(),
      stats: async () => counts.shift() ?? Promise.reject('no library is currently open')
    });
    await store.refreshStats();
    expect(store.status).toBeNull();
    await store.refresh();
    await store.refreshStats();
    await store.refreshStats();
    expect(store.status).toEqual({ ...ready, stats: { ...ready.stats, asset_count: 7 } });
    expect(status).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['{"code":"not_a_library","message":"not a Quillory library: /x"}', { key: 'welcome.notALibrary' }],
    ['{"code":"not_a_library"}', { text: '{"code":"not_a_library"}' }],
    ['permission denied', { text: 'permission denied' }]
  ])('recognises %s', (error, shown) => {
    expect(recognisedFailure(error)).toEqual(shown);
  });
});

describe('crash-report prompt', () => {
  it('asks until answered and shows again when the answer could not be saved', async () => {
    const store = new CrashReportingStore({
      get: async () => ({ opt_in: false, prompted: false, service_set: true }),
      set: async (enabled) => ({ opt_in: enabled, prompted: true, service_set: true }),
      dismiss: () => Promise.reject('read-only configuration')
    });
    expect(store.shouldPrompt).toBe(false);
    await store.load();
    expect(store.shouldPrompt).toBe(true);
    const dismissing = store.dismissPrompt();
    expect(store.shouldPrompt).toBe(false);
    await dismissing;
    expect(store.shouldPrompt).toBe(true);
    await store.setOptIn(true);
    expect([store.optIn, store.shouldPrompt]).toEqual([true, false]);
  });

  it('never offers to send while no crash-report service is set', async () => {
    const store = new CrashReportingStore({
      get: async () => ({ opt_in: false, prompted: false, service_set: false }),
      set: vi.fn(),
      dismiss: vi.fn()
    });
    await store.load();
    expect([store.loaded, store.serviceSet, store.shouldPrompt]).toEqual([true, false, false]);
  });

  it('never asks when the status cannot be read', async () => {
    const store = new CrashReportingStore({
      get: () => Promise.reject('crash_reporting_get is not available in this build'),
      set: vi.fn(),
      dismiss: vi.fn()
    });
    await store.load();
    expect([store.loaded, store.shouldPrompt]).toEqual([false, false]);
  });
});

describe('update notice', () => {
  const offering = (version: string) => ({
    check: async () => ({
      kind: 'available' as const,
      current_version: '2026.12.0',
      latest_version: version,
      download_url: 'https://example.invalid/downloads'
    }),
    open: vi.fn(async () => null)
  });

  it('stays dismissed for the dismissed version only, across restarts', async () => {
    const first = new UpdateStore(offering('2027.1.0'));
    await first.check();
    expect(first.shouldNotify).toBe(true);
    first.dismiss();
    expect(first.shouldNotify).toBe(false);
    expect(storage.getItem('quillory:update-dismissed-version')).toBe('2027.1.0');

    const restarted = new UpdateStore(offering('2027.1.0'));
    await restarted.check();
    expect(restarted.shouldNotify).toBe(false);

    const newer = new UpdateStore(offering('2027.2.0'));
    await newer.check();
    expect(newer.shouldNotify).toBe(true);
  });

  it('fails quietly without a connection, and tells no service set from a failure', async () => {
    const store = new UpdateStore({ check: () => Promise.reject('could not reach it'), open: vi.fn() });
    await store.check();
    expect([store.state.kind, store.shouldNotify, store.downloadPage]).toEqual(['failed', false, null]);
    const unset = new UpdateStore({
      check: () => Promise.reject('{"code":"no_service","message":"no update service is set: enter its address in Settings"}'),
      open: vi.fn()
    });
    await unset.check();
    expect([unset.state.kind, unset.downloadPage]).toEqual(['no_service', null]);
  });

  it('knows the service\'s download page once it answered', async () => {
    const store = new UpdateStore(offering('2026.12.0'));
    await store.check();
    expect(store.downloadPage).toBe('https://example.invalid/downloads');
  });
});
