import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { ProcessingStatus } from '$lib/ipc/command-records';
import { FaceScanStore, POLL_MS, type FaceScanCalls } from './face-scan-store.svelte';

function calls() {
  let finish: (count: number) => void = () => {};
  let fail: (error: string) => void = () => {};
  let status: ProcessingStatus = { phase: { phase: 'not_started' }, last_run_unix_ms: null };
  const fake: FaceScanCalls & { cancels: number; kinds: string[] } = {
    cancels: 0,
    kinds: [] as string[],
    run: (kind) =>
      new Promise<number>((resolve, reject) => {
        fake.kinds.push(kind);
        finish = resolve;
        fail = reject;
      }),
    status: async () => status,
    cancel: async () => {
      fake.cancels += 1;
    }
  };
  return { fake, finish: (n: number) => finish(n), fail: (e: string) => fail(e), setStatus: (s: ProcessingStatus) => (status = s) };
}

describe('FaceScanStore', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('follows the stored progress while the pass runs and stops polling after it', async () => {
    const { fake, finish, setStatus } = calls();
    const store = new FaceScanStore(fake);
    const running = store.run();
    expect(store.snapshot.running).toBe(true);
    setStatus({ phase: { phase: 'scanning', done: 3, total: 10 }, last_run_unix_ms: null });
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(store.snapshot).toMatchObject({ done: 3, total: 10 });
    // Grouping the faces found has no count: the row turns indeterminate rather than full.
    setStatus({ phase: { phase: 'clustering', done: 10, total: 10 }, last_run_unix_ms: null });
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(store.snapshot).toMatchObject({ done: 0, total: 0 });
    setStatus({ phase: { phase: 'scanning', done: 3, total: 10 }, last_run_unix_ms: null });
    await vi.advanceTimersByTimeAsync(POLL_MS);
    // A second start follows the pass in flight rather than asking for another.
    const joined = store.run('rescan');
    finish(7);
    expect(await running).toBe(7);
    expect(await joined).toBe(7);
    expect(fake.kinds).toEqual(['run']);
    expect(store.snapshot.running).toBe(false);
    setStatus({ phase: { phase: 'scanning', done: 9, total: 10 }, last_run_unix_ms: null });
    await vi.advanceTimersByTimeAsync(3 * POLL_MS);
    expect(store.snapshot.done).toBe(3);
    const next = store.run('full');
    finish(2);
    expect(await next).toBe(2);
    expect(fake.kinds).toEqual(['run', 'full']);
  });

  it('asks the pass to stop, again after a request that was not sent, and marks a failed pass', async () => {
    const { fake, fail } = calls();
    const store = new FaceScanStore(fake);
    const running = store.run();
    const cancel = fake.cancel;
    fake.cancel = async () => Promise.reject('no library is currently open');
    await expect(store.cancel()).rejects.toBe('no library is currently open');
    expect(store.snapshot.cancelling).toBe(false);
    fake.cancel = cancel;
    await store.cancel();
    expect(fake.cancels).toBe(1);
    expect(store.snapshot.cancelling).toBe(true);
    fail('inference error: the model is missing');
    await expect(running).rejects.toBe('inference error: the model is missing');
    expect(store.snapshot).toMatchObject({ running: false, cancelling: false, failed: true });
  });
});
