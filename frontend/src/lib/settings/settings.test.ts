import { afterEach, describe, expect, it, vi } from 'vitest';

import en from '$lib/i18n/catalogues/en';
import { Translator, type MessageValues } from '$lib/i18n/translator';
import type { PerformanceInfo } from '$lib/ipc/command-records';
import { CopyFeedback, COPIED_MS } from './copy-feedback.svelte';
import { healthText } from './library-health';
import { cacheUsageText, performanceResolvedText, updateStatusText } from './settings-texts';
import { ServerAddressStore } from './server-address.svelte';
import { ThumbStorageStore } from './thumb-storage.svelte';

// Echoes the key and its values, so the cases show which message was chosen with what.
const echo = (key: string, values?: Record<string, unknown>) =>
  values ? `${key}(${Object.entries(values).map(([name, value]) => `${name}=${String(value)}`).join(',')})` : key;

const NOW = 1_700_000_000_000;
const DAY = 86_400_000;

describe('library health text', () => {
  it.each([
    ['no status yet', null, 'settings.checkingStatus', 'unknown'],
    ['never checked', { last_run_unix_ms: null, integrity_ok: null }, 'settings.health.notCheckedYet', 'unknown'],
    [
      'just under a day ago reads today',
      { last_run_unix_ms: NOW - (DAY - 1), integrity_ok: true },
      'settings.health.checked(when=settings.health.today,outcome=settings.health.outcomeOk)',
      'ok'
    ],
    [
      'exactly a day ago reads one day',
      { last_run_unix_ms: NOW - DAY, integrity_ok: false },
      'settings.health.checked(when=settings.health.daysAgo(days=1),outcome=settings.health.outcomeProblem)',
      'problem'
    ],
    [
      'a run in the future (clock set back) reads today',
      { last_run_unix_ms: NOW + 5 * DAY, integrity_ok: true },
      'settings.health.checked(when=settings.health.today,outcome=settings.health.outcomeOk)',
      'ok'
    ],
    [
      'an unknown outcome is not called OK',
      { last_run_unix_ms: NOW - 3 * DAY, integrity_ok: null },
      'settings.health.checked(when=settings.health.daysAgo(days=3),outcome=settings.health.outcomeProblem)',
      'unknown'
    ]
  ] as const)('%s', (_name, status, text, tone) => {
    expect(healthText(status, NOW, echo)).toEqual({ text, tone });
  });
});

describe('copy feedback', () => {
  afterEach(() => vi.useRealTimers());

  it('a second copy restarts the while', async () => {
    vi.useFakeTimers();
    const written: string[] = [];
    const feedback = new CopyFeedback(async (text) => written.push(text));
    await feedback.copy('/photos');
    vi.advanceTimersByTime(COPIED_MS - 500);
    await feedback.copy('/photos');
    vi.advanceTimersByTime(COPIED_MS - 1);
    expect(feedback.copied).toBe(true);
    vi.advanceTimersByTime(1);
    expect(feedback.copied).toBe(false);
    expect(written).toEqual(['/photos', '/photos']);
  });

  it('a refused copy rejects and shows nothing', async () => {
    const feedback = new CopyFeedback(() => Promise.reject(new Error('no clipboard')));
    await expect(feedback.copy('/photos')).rejects.toThrow('no clipboard');
    expect(feedback.copied).toBe(false);
  });
});

const translator = new Translator();
translator.register('en', en);
const english = (key: string, values?: MessageValues) => translator.translate(key, 'en', { values }).replaceAll('\u00a0', ' ');

describe('performance, storage and update texts', () => {
  const computer = (cores: number, gib: number): PerformanceInfo => ({
    mode: 'auto',
    auto_profile: 'light',
    logical_cores: cores,
    total_memory_bytes: gib * 1024 ** 3
  });

  it.each([
    [1, 4, 'Auto on this computer: Light, 1 core, 4 GB'],
    [8, 15.6, 'Auto on this computer: Light, 8 cores, 16 GB']
  ])('%i cores and %f GiB of memory', (cores, gib, text) => {
    expect(performanceResolvedText(computer(cores, gib), english)).toBe(text);
  });

  it.each([
    [0, 2e9, 'Nothing kept yet.'],
    [350e6, 2e9, '350 MB of 2 GB'],
    [1.25e9, 10e9, '1.3 GB of 10 GB']
  ])('a cache holding %d of %d bytes', (used, capacity, text) => {
    const status = { volume_kind: 'network' as const, used_bytes: used, capacity_bytes: capacity, capacity_options_bytes: [] };
    expect(cacheUsageText(status, english)).toBe(text);
  });

  it.each([
    [{ kind: 'idle' } as const, ''],
    [{ kind: 'up_to_date', currentVersion: '1.2.0', downloadUrl: 'https://example.org' } as const, 'Quillory 1.2.0 is the newest version.'],
    [{ kind: 'no_service' } as const, 'No update service is set, so Quillory asks none. Enter the service’s address to check for updates.'],
    [
      { kind: 'available', currentVersion: '1.2.0', latestVersion: '1.3.0', downloadUrl: 'https://example.org' } as const,
      'Quillory 1.3.0 is ready to download. You have 1.2.0.'
    ]
  ])('update state %o', (state, text) => {
    expect(updateStatusText(state, english)).toBe(text);
  });
});

describe('thumbnail storage store', () => {
  it('takes the reply of a new size and keeps the status when saving fails', async () => {
    const network = { volume_kind: 'network' as const, used_bytes: 0, capacity_bytes: 2e9, capacity_options_bytes: [1e9, 2e9, 5e9, 10e9] };
    let fail = false;
    const store = new ThumbStorageStore({
      status: async () => network,
      setCapacity: async (capacityBytes) => {
        if (fail) throw new Error('disk full');
        return { ...network, capacity_bytes: capacityBytes };
      }
    });
    await store.refresh();
    await store.setCapacity(5e9);
    expect(store.status?.capacity_bytes).toBe(5e9);
    fail = true;
    await expect(store.setCapacity(1e9)).rejects.toThrow('disk full');
    expect(store.status?.capacity_bytes).toBe(5e9);
  });
});

describe('a server address setting', () => {
  const served = { address: 'http://mirror:8000', environment: null, builtin: 'https://models.quillory.app' };

  it('saves an address, clears it with an empty field, and tells a refused address from a failed write', async () => {
    const set = vi.fn(async (address: string | null) => ({ ...served, address }));
    const store = new ServerAddressStore({ get: async () => served, set });
    await store.save('http://mirror:8000');
    await store.save('   ');
    expect(set.mock.calls).toEqual([['http://mirror:8000'], [null]]);
    expect([store.status?.address, store.lastSave]).toEqual([null, { kind: 'saved' }]);

    set.mockRejectedValueOnce('{"code":"invalid_address","message":"mirror:8000 does not begin with http:// or https://"}');
    await store.save('mirror:8000');
    expect(store.lastSave).toEqual({ kind: 'invalid', reason: 'mirror:8000 does not begin with http:// or https://' });
    set.mockRejectedValueOnce("failed to save the model server's address: disk full");
    await store.save('http://other');
    expect(store.lastSave).toEqual({ kind: 'failed' });
    expect(store.status?.address).toBeNull();
    store.edited();
    expect(store.lastSave).toBeNull();
  });
});
