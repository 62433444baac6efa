import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { rowDetail, sampleKind, FRESH_BOOK } from '$lib/activity/activity-logic';
import { reconcileSource } from '$lib/activity/sources';
import en from '$lib/i18n/catalogues/en';
import { Translator } from '$lib/i18n/translator';
import type { ReconcileReport, ShareStatus } from '$lib/ipc/command-records';
import { PageVisibility } from './page-visibility';
import { ReconcileTracker } from './reconcile-tracker.svelte';
import { sharedFolderText, SyncStatusStore } from './sync-status-store.svelte';

function status(extra: Partial<ShareStatus> = {}): ShareStatus {
  return {
    volume_kind: 'network',
    link: 'online',
    waiting_changes: 0,
    synced_at_ms: 0,
    remote_changes: 0,
    pull_error: null,
    scan_error: null,
    share_error: null,
    ...extra
  };
}

function report(extra: Partial<ReconcileReport> = {}): ReconcileReport {
  return {
    new_indexed: 0,
    repointed: 0,
    marked_missing: 0,
    cleared_missing: 0,
    restored: 0,
    unchanged: 0,
    failed: 0,
    skipped_new: 0,
    removed_rows: 0,
    cancelled: false,
    failures: [],
    stop_reason: null,
    ...extra
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('sync status', () => {
  it.each([
    [59_999, { key: 'settings.sync.justNow' }],
    [60_000, { key: 'settings.sync.minutesAgo', count: 1 }],
    [3_600_000, { key: 'settings.sync.hoursAgo', count: 1 }],
    [86_400_000, { key: 'settings.sync.daysAgo', count: 1 }]
  ])('reads %i ms after the last sync as %o', (elapsed, text) => {
    expect(sharedFolderText(status({ synced_at_ms: 1000 }), 1000 + elapsed)).toEqual(text);
  });

  it('puts a failed pull first, then waiting changes before the time of the last sync, and says when there was none', () => {
    const failed = status({ waiting_changes: 3, pull_error: 'database error: database or disk is full' });
    expect(sharedFolderText(failed, 0)).toEqual({ key: 'settings.sync.pullFailed' });
    expect(sharedFolderText(status({ waiting_changes: 3 }), 0)).toEqual({ key: 'settings.sync.waiting', count: 3 });
    expect(sharedFolderText(status({ synced_at_ms: null }), 0)).toEqual({ key: 'settings.sync.notYet' });
  });

  it.each([
    [{ share_error: 'I/O error at /share/.quillory/sync: Input/output error', pull_error: 'x', scan_error: 'y' }, 'settings.sync.shareFailed'],
    [{ pull_error: 'database error: database or disk is full', scan_error: 'y' }, 'settings.sync.pullFailed'],
    [{ scan_error: '2 files could not be indexed (2024/a.jpg: Read-only file system); the next scan tries again' }, 'settings.sync.scanFailed'],
    [{ link: 'offline', scan_error: 'the library folder does not answer, so the scans wait until it does' }, 'settings.sync.scansWait']
  ] as const)('says a failing share, then a failed pull, then a scan that failed or waits, before waiting changes (%o)', (extra, key) => {
    expect(sharedFolderText(status({ waiting_changes: 3, ...extra }), 0)).toEqual({ key });
  });

  it('shows the sync scans waiting while the share does not answer, and scanning over it', () => {
    const translator = new Translator();
    translator.register('en', en);
    const t = (key: string) => translator.translate(key, 'en');
    const store = new SyncStatusStore(async () => status(), new PageVisibility(null));
    const tracker = new ReconcileTracker(async () => null);
    const source = reconcileSource(tracker, store);
    const row = () => sampleKind('sync', source.read(), FRESH_BOOK, 0, false).row;
    expect(row()).toBeNull();
    store.status = status({ link: 'unanswered' });
    expect(row()?.state).toBe('paused');
    expect(rowDetail(row()!, t)).toBe('Waiting for the shared folder');
    store.status = status({ link: 'offline', volume_kind: 'local' });
    expect(row()).toBeNull();
    store.status = status({ link: 'offline' });
    tracker.handleEvent({ type: 'started', candidates: 4 });
    expect(row()?.state).toBe('running');
  });

  it('reloads the views only when more remote changes arrived than at the previous read', async () => {
    const answers = [status({ remote_changes: 5 }), status({ remote_changes: 5 }), status({ remote_changes: 7 }), status({ remote_changes: 1 })];
    const store = new SyncStatusStore(async () => answers.shift() as ShareStatus, new PageVisibility(null));
    const order: string[] = [];
    store.hooks = { reloads: [() => void order.push('reload')], notifyRemoteChange: () => void order.push('notify') };
    for (let i = 0; i < 4; i++) await store.refresh();
    expect(order).toEqual(['reload', 'notify']);
  });

  it('keeps the last status when a read fails and shows the banner while offline or draining', async () => {
    const reads = [status({ link: 'offline' }), null, status({ link: 'draining' })];
    const store = new SyncStatusStore(async () => {
      const next = reads.shift();
      if (!next) throw new Error('closed');
      return next;
    }, new PageVisibility(null));
    await store.refresh();
    expect(store.offline).toBe(true);
    await store.refresh();
    expect(store.status?.link).toBe('offline');
    await store.refresh();
    expect(store.offline).toBe(true);
  });

  it('polls only while watched and visible, and reads at once when shown again', () => {
    const visibility = new PageVisibility(null);
    const read = vi.fn(async () => status());
    const store = new SyncStatusStore(read, visibility);
    const unwatch = store.watch();
    expect(read).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(5000);
    expect(read).toHaveBeenCalledTimes(2);
    visibility.set(true);
    vi.advanceTimersByTime(20_000);
    expect(read).toHaveBeenCalledTimes(2);
    visibility.set(false);
    expect(read).toHaveBeenCalledTimes(3);
    unwatch();
    unwatch();
    vi.advanceTimersByTime(20_000);
    expect(read).toHaveBeenCalledTimes(3);
  });
});

describe('reconcile tracker', () => {
  it('refreshes after real changes and starts recognition for new files from the first event', () => {
    let clock = 100;
    const tracker = new ReconcileTracker(async () => null, () => clock);
    const seen: string[] = [];
    tracker.hooks = { catalogueChanged: () => seen.push('changed'), newImports: (since) => seen.push(`new since ${since}`) };
    tracker.handleEvent({ type: 'scanning' });
    clock = 200;
    tracker.handleEvent({ type: 'started', candidates: 4 });
    tracker.handleEvent({ type: 'progress', processed: 2 });
    expect(tracker.snapshot).toMatchObject({ state: 'scanning', candidates: 4, processed: 2 });
    tracker.handleEvent({ type: 'finished', report: report({ unchanged: 3, failed: 1, skipped_new: 2 }) });
    expect(seen).toEqual([]);
    tracker.handleEvent({ type: 'started', candidates: 1 });
    tracker.handleEvent({ type: 'finished', report: report({ repointed: 1 }) });
    tracker.handleEvent({ type: 'scanning' });
    tracker.handleEvent({ type: 'finished', report: report({ new_indexed: 2 }) });
    expect(seen).toEqual(['changed', 'changed', 'new since 200']);
    vi.advanceTimersByTime(2500);
    expect(tracker.snapshot.state).toBe('idle');
  });

  it('cancels once while scanning and is usable again after a failed cancel', async () => {
    const cancel = vi.fn().mockRejectedValueOnce('busy').mockResolvedValue(null);
    const tracker = new ReconcileTracker(cancel);
    await tracker.cancel();
    expect(cancel).not.toHaveBeenCalled();
    tracker.handleEvent({ type: 'scanning' });
    await expect(tracker.cancel()).rejects.toBe('busy');
    expect(tracker.snapshot.cancelling).toBe(false);
    await tracker.cancel();
    expect(tracker.snapshot.cancelling).toBe(true);
    tracker.handleEvent({ type: 'finished', report: report() });
    expect(tracker.snapshot.cancelling).toBe(false);
  });
});
