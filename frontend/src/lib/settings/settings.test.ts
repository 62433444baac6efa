import { afterEach, describe, expect, it, vi } from 'vitest';

import { CopyFeedback, COPIED_MS } from './copy-feedback.svelte';
import { healthText } from './library-health';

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
