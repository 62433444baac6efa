import { describe, expect, it, vi } from 'vitest';

import type { DownloadEvent, MapStorageStatus } from '$lib/ipc/command-records';
import { MapSettingsStore, type MapSettingsCommands } from './map-settings.svelte';

const status = (installed: boolean, cache = 0): MapStorageStatus => ({
  pack_installed: installed,
  pack_size_bytes: 62_689_280,
  cache_bytes: cache,
  cache_capacity_bytes: 256_000_000
});

function storeWith(download: MapSettingsCommands['download'], cancel = vi.fn(async () => null)) {
  let installed = false;
  const commands: MapSettingsCommands = {
    status: vi.fn(async () => status(installed, 1_500_000)),
    clear: vi.fn(async () => status(installed)),
    download: async (onEvent) => {
      const result = await download(onEvent);
      installed = true;
      return result;
    }
  };
  return { store: new MapSettingsStore(commands, cancel), commands, cancel };
}

describe('map storage settings', () => {
  it('installs the pack with progress, then shows it installed', async () => {
    const seen: number[] = [];
    const { store } = storeWith(async (onEvent) => {
      onEvent({ type: 'started', files: 1, total_bytes: 1000 });
      onEvent({ type: 'progress', file: 'world-basemap.sqlite', downloaded_bytes: 250, total_bytes: 1000 });
      seen.push(store.download.percent);
      onEvent({ type: 'file_done', file: 'world-basemap.sqlite', skipped: false });
      seen.push(store.download.percent);
      onEvent({ type: 'finished' });
      return null;
    });
    await store.refresh();
    expect(store.status?.pack_installed).toBe(false);
    expect(await store.installPack()).toBe(true);
    expect(seen).toEqual([25, 100]);
    await vi.waitFor(() => expect(store.status?.pack_installed).toBe(true));
    expect(store.download.finished).toBe(true);
    expect(store.download.running).toBe(false);
  });

  it.each([
    ['a coded rejection', { code: 'checksum', file: 'world-basemap.sqlite', message: 'digest differs' }, 'checksum'],
    ['a coded text', '{"code":"disk","file":"world-basemap.sqlite","message":"the downloaded basemap pack does not open"}', 'disk'],
    ['a bare text', 'socket closed', 'network']
  ])('keeps %s as the last error until the next attempt', async (_, rejection, code) => {
    const { store } = storeWith(() => Promise.reject(rejection));
    expect(await store.installPack()).toBe(false);
    expect(store.download.lastError?.code).toBe(code);
  });

  it('shows no error for a cancelled download unless a failed message said so', async () => {
    let finish: (value: unknown) => void = () => {};
    const { store, cancel } = storeWith(
      () =>
        new Promise((_, reject) => {
          finish = reject;
        })
    );
    const running = store.installPack();
    expect(store.download.running).toBe(true);
    await store.download.cancel();
    await store.download.cancel();
    expect(cancel).toHaveBeenCalledTimes(1);
    finish({ code: 'cancelled', file: 'world-basemap.sqlite', message: 'the download was cancelled' });
    expect(await running).toBe(false);
    expect(store.download.lastError).toBeNull();
    expect(store.download.cancelling).toBe(false);

    const failedEvent: DownloadEvent = { type: 'failed', file: 'f', code: 'cancelled', message: 'stopped' };
    const { store: other } = storeWith(async (onEvent) => {
      onEvent(failedEvent);
      throw { code: 'cancelled', file: 'f', message: 'stopped' };
    });
    await other.installPack();
    expect(other.download.lastError?.code).toBe('cancelled');
  });

  it('clears the cache to an empty status', async () => {
    const { store } = storeWith(async () => null);
    await store.refresh();
    expect(store.status?.cache_bytes).toBe(1_500_000);
    await store.clear();
    expect(store.status?.cache_bytes).toBe(0);
  });
});
