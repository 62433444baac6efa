import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { BackgroundYieldStore, userBusy } from './background-yield.svelte';
import { startMaintenance } from './maintenance-scheduler';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function scheduler(busy = () => false) {
  const target = new EventTarget();
  const maintenance = vi.fn(async () => null);
  const onPurged = vi.fn();
  const stop = startMaintenance({
    reaper: async () => 0,
    maintenance,
    onPurged,
    busy,
    now: () => Date.now(),
    target: target as unknown as Window
  });
  return { target, maintenance, onPurged, stop };
}

describe('maintenance scheduler', () => {
  it('asks after two idle minutes, and input moves the time on', () => {
    const { target, maintenance } = scheduler();
    vi.advanceTimersByTime(100_000);
    target.dispatchEvent(new Event('pointermove'));
    vi.advanceTimersByTime(119_000);
    expect(maintenance).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1_000);
    expect(maintenance).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1_000_000);
    expect(maintenance).toHaveBeenCalledTimes(1);
  });

  it('never asks while the user stays busy, and a reaper that purged nothing reloads nothing', async () => {
    const { maintenance, onPurged, stop } = scheduler(() => true);
    vi.advanceTimersByTime(1_000_000);
    await Promise.resolve();
    expect(maintenance).not.toHaveBeenCalled();
    expect(onPurged).not.toHaveBeenCalled();
    stop();
  });
});

describe('background yield', () => {
  it('reports only changes, even after a failed report, and learns when the grace period ends', async () => {
    const report = vi
      .fn()
      .mockRejectedValueOnce('closed')
      .mockResolvedValue({ paused: true, resumes_in_ms: 10_000 });
    const status = vi.fn(async () => ({ paused: false, resumes_in_ms: null }));
    const store = new BackgroundYieldStore({ report, status });
    await expect(store.report(true)).rejects.toBe('closed');
    await store.report(true);
    expect(report).toHaveBeenCalledTimes(1);
    await store.report(false);
    expect(store.paused).toBe(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(status).toHaveBeenCalledTimes(1);
    expect(store.paused).toBe(false);
  });

  it('counts overlapping foreground work once per release, and hiding counts as busy', () => {
    const store = new BackgroundYieldStore({ report: vi.fn(), status: vi.fn() });
    const first = store.beginForegroundWork();
    const second = store.beginForegroundWork();
    first();
    first();
    expect(store.foregroundWork).toBe(1);
    second();
    expect(store.foregroundWork).toBe(0);
    expect(userBusy({ viewerOpen: false, editorOpen: false, foregroundWork: 0, hidden: true })).toBe(true);
    expect(userBusy({ viewerOpen: false, editorOpen: false, foregroundWork: 0, hidden: false })).toBe(false);
  });
});
