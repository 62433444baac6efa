import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { PerformanceInfo } from '$lib/ipc/command-records';
import { PerformanceStore } from '$lib/stores/performance.svelte';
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

  it('reads the answer again when the saved mode changes, so work held back in light resumes in full', async () => {
    const info = (mode: PerformanceInfo['mode']): PerformanceInfo => ({ mode, auto_profile: 'light', logical_cores: 8, total_memory_bytes: 0 });
    const status = vi.fn(async () => ({ paused: false, resumes_in_ms: null }));
    const store = new BackgroundYieldStore({ report: async () => ({ paused: true, resumes_in_ms: null }), status });
    await store.report(true);
    const performance = new PerformanceStore({ get: async () => info('light'), set: async (mode) => info(mode) });
    await performance.refresh();
    store.followMode(null);
    store.followMode(performance.status?.mode ?? null);
    expect(status).not.toHaveBeenCalled();
    await performance.setMode('full');
    store.followMode(performance.status?.mode ?? null);
    await vi.waitFor(() => expect(store.paused).toBe(false));
    store.followMode('full');
    expect(status).toHaveBeenCalledTimes(1);
  });
});

describe('performance mode', () => {
  it('shows a choice at once, takes the reply, and restores the previous mode when saving fails', async () => {
    const set = vi.fn().mockRejectedValueOnce('read-only configuration');
    const store = new PerformanceStore({
      get: async () => ({ mode: 'auto', auto_profile: 'full', logical_cores: 8, total_memory_bytes: 0 }),
      set
    });
    await store.setMode('light');
    expect(set).not.toHaveBeenCalled();
    expect([await store.modeNow(), await store.profileNow()]).toEqual(['auto', 'full']);
    const saving = store.setMode('light');
    expect(store.status?.mode).toBe('light');
    await saving;
    expect([store.status?.mode, store.saveFailed]).toEqual(['auto', true]);
    await store.setMode('auto');
    expect(set).toHaveBeenCalledTimes(1);
  });

  it('answers auto and no profile when the mode cannot be read', async () => {
    const store = new PerformanceStore({ get: () => Promise.reject('closed'), set: vi.fn() });
    expect([await store.modeNow(), await store.profileNow()]).toEqual(['auto', null]);
  });
});
