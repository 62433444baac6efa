import { describe, expect, it, vi } from 'vitest';

import type { OcrStatus } from '$lib/commands/ocr';
import type { TagsStatus } from '$lib/commands/tags';
import type { DownloadEvent, OcrPack, ScanEvent } from '$lib/ipc/command-records';
import { ZERO_STATS } from '$lib/importing/import-state';
import { LiveTextStore } from '$lib/viewer/live-text/live-text-store.svelte';
import { scanAfterImport } from './new-imports';
import { ScenesStore } from './scenes-store.svelte';

type OnScan = (event: ScanEvent) => void;

/** A promise the test settles when it wants. */
function gate<T = null>() {
  let open!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  return { promise, open, fail };
}

function tagsStatus(willTag: boolean, pending = 3): TagsStatus {
  return {
    backend: 'onnx',
    model_installed: willTag,
    runtime_installed: willTag,
    not_published: [],
    counts: { pending, tagged: 0 },
    will_tag: willTag,
    unavailable: null
  };
}

function ocrStatus(installed: OcrPack[]): OcrStatus {
  return {
    backend: 'onnx',
    detector_installed: true,
    runtime_installed: true,
    packs: (['latin', 'cjk', 'cyrillic'] as const).map((id) => ({ id, installed: installed.includes(id) })),
    not_published: [],
    counts: { pending: 2, scanned: 0 },
    will_recognize: installed.length > 0
  };
}

function scenesWith(overrides: Partial<ConstructorParameters<typeof ScenesStore>[0]> = {}) {
  const commands = {
    status: vi.fn(async () => tagsStatus(true)),
    download: vi.fn(async () => null),
    scan: vi.fn(async (_onEvent: OnScan, _since: number | null): Promise<unknown> => null),
    cancelScan: vi.fn(async () => null),
    namesFor: vi.fn(async (id: string, locale: string) => [`${id} in ${locale}`]),
    cancelDownload: vi.fn(async () => null),
    ...overrides
  };
  return { store: new ScenesStore(commands), commands };
}

function liveTextWith(download: (packs: OcrPack[], onEvent: (event: DownloadEvent) => void) => Promise<unknown>) {
  const commands = {
    assetTexts: vi.fn(async () => null),
    recognize: vi.fn(async () => ({ source_w: 1, source_h: 1, lines: [] })),
    status: vi.fn(async () => ocrStatus([])),
    download: vi.fn(download),
    scan: vi.fn(async () => null),
    cancelScan: vi.fn(async () => null),
    cancelDownload: vi.fn(async () => null)
  };
  return { store: new LiveTextStore(commands), commands };
}

describe('a library scan', () => {
  it('follows its messages, empties the viewer cache and reads the status again at the end', async () => {
    const { store, commands } = scenesWith({
      scan: vi.fn(async (onEvent: OnScan) => {
        onEvent({ type: 'started', total: 4 });
        onEvent({ type: 'progress', done: 3, total: 5 });
        expect([store.scan.running, store.scan.done, store.scan.total]).toEqual([true, 3, 5]);
        onEvent({ type: 'finished', scanned: 5, cancelled: false });
        return 5;
      })
    });
    store.names = { 'a:en': ['Dog'] };
    await store.runScan();
    expect(commands.scan).toHaveBeenCalledWith(expect.any(Function), null);
    expect(store.names).toEqual({});
    expect([store.scan.running, store.scan.done, store.scan.total, store.scan.lastError]).toEqual([false, 5, 5, null]);
    expect(commands.status).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a failed message wins over the rejection', [{ type: 'failed', message: 'disk full' }], 'x', 'disk full'],
    ['a rejection alone gives its text', [], 'no library is currently open', 'no library is currently open'],
    ['a coded rejection gives its message', [], { code: 'runtime', message: 'no runtime' }, 'no runtime']
  ] as [string, ScanEvent[], unknown, string][])('%s', async (_name, events, rejection, shown) => {
    const { store, commands } = scenesWith({
      scan: vi.fn(async (onEvent: OnScan) => {
        for (const event of events) onEvent(event);
        throw rejection;
      }),
      status: vi.fn(async () => Promise.reject(new Error('status read failed')))
    });
    await store.runScan();
    expect(store.scan.lastError).toBe(shown);
    expect([store.scan.running, store.scan.cancelling]).toEqual([false, false]);
    expect(commands.status).toHaveBeenCalled();
  });

  it('starts once while one runs, and a new run forgets the last error', async () => {
    const first = gate<unknown>();
    const { store, commands } = scenesWith({ scan: vi.fn(() => first.promise) });
    const running = store.runScan();
    await store.runScan();
    await store.scanNewImports(5);
    expect(commands.scan).toHaveBeenCalledTimes(1);
    first.fail('stopped');
    await running;
    expect(store.scan.lastError).toBe('stopped');
    vi.mocked(commands.scan).mockResolvedValueOnce(0);
    await store.runScan();
    expect(store.scan.lastError).toBeNull();
  });

  it('cancels only while running and not cancelling, and takes the request back when it fails', async () => {
    const run = gate<unknown>();
    const { store, commands } = scenesWith({ scan: vi.fn(() => run.promise) });
    await store.cancelScan();
    expect(commands.cancelScan).not.toHaveBeenCalled();
    const running = store.runScan();
    vi.mocked(commands.cancelScan).mockRejectedValueOnce('no such job');
    await expect(store.cancelScan()).rejects.toBe('no such job');
    expect(store.scan.cancelling).toBe(false);
    const cancelled = store.cancelScan();
    expect(store.scan.cancelling).toBe(true);
    await store.cancelScan();
    await cancelled;
    expect(commands.cancelScan).toHaveBeenCalledTimes(2);
    run.open(null);
    await running;
    expect(store.scan.cancelling).toBe(false);
  });
});

describe('scans after an import', () => {
  it.each([
    ['models installed', tagsStatus(true), 1],
    ['models missing', tagsStatus(false), 0]
  ])('with %s the status is read first and the scan starts %i times', async (_name, status, scans) => {
    const { store, commands } = scenesWith({ status: vi.fn(async () => status) });
    await store.scanNewImports(1_700_000_000_000);
    expect(commands.status).toHaveBeenCalled();
    expect(commands.scan).toHaveBeenCalledTimes(scans);
    if (scans) expect(commands.scan).toHaveBeenCalledWith(expect.any(Function), 1_700_000_000_000);
  });

  it('with tagging unavailable in this version it is no setup to finish and no scan starts', async () => {
    const unavailable = { ...tagsStatus(false), model_installed: true, unavailable: 'the scene model has not been published yet' };
    const { store, commands } = scenesWith({ status: vi.fn(async () => unavailable) });
    await store.scanNewImports(1);
    expect(commands.scan).not.toHaveBeenCalled();
    expect([store.unavailable, store.needsSetup, store.canTag]).toEqual([true, false, false]);
  });

  it('starts nothing when the status cannot be read', async () => {
    const { store, commands } = scenesWith({ status: vi.fn(async () => Promise.reject(new Error('offline'))) });
    await store.scanNewImports(1);
    expect(commands.scan).not.toHaveBeenCalled();
  });
});

describe('installing models', () => {
  it('downloads one pack, shows it as the one installing, and reads the status when done', async () => {
    const download = gate<unknown>();
    const { store, commands } = liveTextWith(async (_packs, onEvent) => {
      onEvent({ type: 'started', files: 1, total_bytes: 0 });
      onEvent({ type: 'file_done', file: 'latin_rec.onnx', skipped: true });
      await download.promise;
      onEvent({ type: 'finished' });
    });
    commands.status.mockResolvedValue(ocrStatus(['latin']));
    const installing = store.installPack('latin');
    expect(store.installingPack).toBe('latin');
    expect(await store.installPack('cjk')).toBe(false);
    download.open(null);
    expect(await installing).toBe(true);
    expect(commands.download).toHaveBeenCalledTimes(1);
    expect(commands.download).toHaveBeenCalledWith(['latin'], expect.any(Function));
    expect(store.installingPack).toBeNull();
    await vi.waitFor(() => expect(store.hasAnyPack).toBe(true));
    expect([store.canRecognize, store.needsSetup, store.download.percent]).toEqual([true, false, 100]);
  });

  it('keeps a failed download as the error to show for its own pack, and a cancelled one as none', async () => {
    const { store, commands } = liveTextWith(async () =>
      Promise.reject({ code: 'network', file: 'det.onnx', message: 'http://m/det.onnx responded 404 Not Found', http_status: 404 })
    );
    expect(await store.installPack('cjk')).toBe(false);
    expect(store.download.lastError).toEqual({
      code: 'network',
      file: 'det.onnx',
      message: 'http://m/det.onnx responded 404 Not Found',
      httpStatus: 404
    });
    expect([store.installingPack, store.failedPack]).toEqual([null, 'cjk']);
    // Another pack's download starts afresh: no pack offers to try again meanwhile.
    const started = gate<unknown>();
    commands.download.mockImplementation(() => started.promise);
    const next = store.installPack('latin');
    expect([store.failedPack, store.download.lastError]).toEqual([null, null]);
    started.open(null);
    expect(await next).toBe(true);
    expect(store.failedPack).toBeNull();
    const scenes = scenesWith({ download: vi.fn(async () => Promise.reject({ code: 'cancelled', file: '', message: '' })) });
    expect(await scenes.store.installModel()).toBe(false);
    expect(scenes.store.download.lastError).toBeNull();
    expect(scenes.commands.status).not.toHaveBeenCalled();
  });
});

describe('tag names for the viewer', () => {
  it('are read once per asset and locale', async () => {
    const { store, commands } = scenesWith();
    expect(store.tagsFor('a', 'de')).toBeUndefined();
    expect(await store.loadTags('a', 'de')).toEqual(['a in de']);
    await store.loadTags('a', 'de');
    await store.loadTags('a', 'fr');
    expect(commands.namesFor).toHaveBeenCalledTimes(2);
    expect(store.tagsFor('a', 'de')).toEqual(['a in de']);
  });
});

describe('which scans an import starts', () => {
  const stats = (photos: number, videos: number) => ({ ...ZERO_STATS, imported_photos: photos, imported_videos: videos });

  it.each([
    ['photos and videos', stats(2, 1), [1, 1]],
    ['videos only: tagging but no text recognition', stats(0, 3), [0, 1]],
    ['nothing new (all skipped or restored)', { ...stats(0, 0), skipped: 4, restored: 1 }, [0, 0]]
  ] as const)('%s', (_name, imported, [texts, tagScans]) => {
    const text = { scanNewImports: vi.fn(async () => {}) };
    const tags = { scanNewImports: vi.fn(async () => {}) };
    scanAfterImport(imported, 1234, text, tags);
    expect([text.scanNewImports.mock.calls.length, tags.scanNewImports.mock.calls.length]).toEqual([texts, tagScans]);
    for (const scanner of [text, tags]) for (const call of scanner.scanNewImports.mock.calls) expect(call).toEqual([1234]);
  });
});
