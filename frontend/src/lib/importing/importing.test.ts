import { describe, expect, it, vi } from 'vitest';

import type { ImportEvent, ImportStats } from '$lib/ipc/command-records';
import { pathsFromUriList } from './drop-paths';
import { ZERO_STATS } from './import-state';
import { ImportStore } from './import-store.svelte';
import { elapsedText, importHeading, importOutcome, importSummaryLine } from './import-summary';

const stats = (fields: Partial<ImportStats>): ImportStats => ({ ...ZERO_STATS, ...fields });

// Keys with their values, so that the tests read which texts were chosen.
const t = (key: string, values?: Record<string, unknown>) =>
  values ? `${key.split('.').at(-1)}:${Object.values(values).join(',')}` : key.split('.').at(-1)!;

describe('import summary', () => {
  it.each([
    ['3 photos, 1 video and 2 duplicates', stats({ imported_photos: 3, imported_videos: 1, skipped: 2 }), 'mixed', 'headingMixed', 'subtextImported:4 · subtextAlreadyInLibrary:2 · subtextElapsed:5s'],
    ['photos and a video', stats({ imported_photos: 3, imported_videos: 1 }), 'success', 'headingPhotosAndVideos:3,1', 'subtextElapsed:5s'],
    ['a cancel after 40 of 100', stats({ total_files: 100, imported_photos: 40, cancelled: true }), 'cancelled', 'headingCancelled', 'subtextImported:40 · subtextNotImported:60 · subtextElapsed:5s'],
    ['only trashed files', stats({ restored: 2 }), 'success', 'headingRestored:2', 'subtextElapsed:5s'],
    ['failures and other files', stats({ imported_photos: 1, failed: 2, skipped: 1, not_media: 1 }), 'failure', 'headingFailure', 'subtextImported:1 · subtextFailed:2 · subtextSkipped:1 · subtextOtherFiles:1 · subtextElapsed:5s'],
    ['nothing at all', stats({}), 'success', 'headingNothingImported', 'subtextElapsed:5s']
  ])('%s', (_, run, outcome, heading, line) => {
    expect(importOutcome(run)).toBe(outcome);
    expect(importHeading(run, t)).toBe(heading);
    expect(importSummaryLine(run, 5_400, t)).toBe(line);
  });

  it('writes the elapsed time in seconds, or minutes and padded seconds', () => {
    expect([elapsedText(9_000), elapsedText(65_000), elapsedText(600_999)]).toEqual(['9s', '1m 05s', '10m 00s']);
  });
});

/** An import whose messages and answer the test sends. */
function scriptedImport() {
  let send: (event: ImportEvent) => void = () => {};
  let answer: (stats: ImportStats) => void = () => {};
  let fail: (error: unknown) => void = () => {};
  const run = vi.fn((_paths: string[], onEvent: (event: ImportEvent) => void) => {
    send = onEvent;
    return new Promise<ImportStats>((resolve, reject) => {
      answer = resolve;
      fail = reject;
    });
  });
  const cancel = vi.fn(async () => null);
  return { store: new ImportStore(run, cancel), run, cancel, send: (e: ImportEvent) => send(e), answer: (s: ImportStats) => answer(s), fail: (e: unknown) => fail(e) };
}

describe('import store', () => {
  it('applies messages in batches, newest imported first, and keeps the finished counters', async () => {
    vi.useFakeTimers();
    const { store, send, answer } = scriptedImport();
    const done = store.run(['/photos']);
    expect(store.state).toMatchObject({ active: true, scanning: true });
    send({ type: 'started', total_files: 3 });
    send({ type: 'file_imported', asset_id: 'a', path: '/photos/a.jpg', asset_kind: 'photo' });
    send({ type: 'file_imported', asset_id: 'b', path: '/photos/b.mov', asset_kind: 'video' });
    expect(store.state.totalFiles).toBe(0);
    vi.advanceTimersByTime(100);
    expect(store.state.imported.map((item) => item.path)).toEqual(['/photos/b.mov', '/photos/a.jpg']);
    send({ type: 'file_failed', path: '/photos/c.jpg', error: 'decode failed: truncated' });
    const final = stats({ total_files: 3, imported_photos: 1, imported_videos: 1, failed: 1 });
    send({ type: 'finished', stats: final });
    send({ type: 'file_skipped', path: '/late', existing_asset_id: 'x' });
    answer(final);
    await expect(done).resolves.toEqual(final);
    vi.useRealTimers();
    expect(store.state).toMatchObject({ active: false, importedPhotos: 1, importedVideos: 1, failed: 1, skipped: 0 });
    expect(store.state.failures).toEqual([{ path: '/photos/c.jpg', error: 'decode failed: truncated' }]);
    expect(store.isDialogVisible).toBe(true);
    store.close();
    expect(store.isDialogVisible).toBe(false);
  });

  it('builds the finish from the answer when no finished message came', async () => {
    const { store, answer } = scriptedImport();
    const done = store.run(['/a']);
    answer(stats({ total_files: 1, imported_photos: 1 }));
    await done;
    expect(store.state.lastFinishedStats).toMatchObject({ imported_photos: 1 });
  });

  it('refuses a second run and empty paths, and closes on a failed command', async () => {
    const { store, run, fail } = scriptedImport();
    await expect(store.run([])).resolves.toMatchObject({ total_files: 0 });
    const first = store.run(['/a']);
    await expect(store.run(['/b'])).resolves.toMatchObject({ total_files: 0 });
    expect(run).toHaveBeenCalledTimes(1);
    fail('no library is currently open');
    await expect(first).rejects.toBe('no library is currently open');
    expect(store.isDialogVisible).toBe(false);
  });

  it('cancels once while active, and hides only while active', async () => {
    const { store, cancel, answer } = scriptedImport();
    store.hide();
    expect(store.hidden).toBe(false);
    const done = store.run(['/a']);
    store.hide();
    expect(store.isDialogVisible).toBe(false);
    await store.cancel();
    await store.cancel();
    expect(cancel).toHaveBeenCalledTimes(1);
    answer(stats({ cancelled: true }));
    await done;
    expect(store.cancelling).toBe(false);
    store.show();
    expect(store.isDialogVisible).toBe(true);
  });
});

describe('dropped URI lists', () => {
  it('give the local paths only, decoded', () => {
    const list = ['# a comment', 'file:///home/me/My%20Photos', 'https://example.com/x.jpg', 'file://otherhost/x', 'file://localhost/tmp/a.jpg', 'file:///C:/Users/me/b.jpg', ''].join('\r\n');
    expect(pathsFromUriList(list)).toEqual(['/home/me/My Photos', '/tmp/a.jpg', 'C:/Users/me/b.jpg']);
  });
});
