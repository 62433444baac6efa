import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { MissingVideoThumb } from '$lib/ipc/command-records';
import { runVideoThumbs, type VideoThumbRunDeps } from './video-thumb-run';
import { VideoThumbStore } from './video-thumb-store.svelte';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const video = (id: string, mime: string | null = 'video/mp4'): MissingVideoThumb => ({
  id,
  original_path: `/lib/${id}`,
  mime_type: mime
});

function deps(videos: MissingVideoThumb[], overrides: Partial<VideoThumbRunDeps> = {}): VideoThumbRunDeps {
  return {
    missing: async () => videos,
    capture: async () => ({ size: 512, bytes: [1], width: 1, height: 1 }),
    store: async () => null,
    waitWhilePaused: async () => {},
    ...overrides
  };
}

describe('background video thumbnails', () => {
  it('leaves the snapshot untouched without videos it can play', async () => {
    const store = new VideoThumbStore();
    await runVideoThumbs(store, deps([video('avi', 'video/x-msvideo')]));
    expect(store.snapshot.state).toBe('idle');
  });

  it('counts a capture that takes too long as failed and ends failed', async () => {
    const store = new VideoThumbStore();
    const run = runVideoThumbs(
      store,
      deps([video('a'), video('b', null)], { capture: (v) => (v.id === 'a' ? new Promise(() => {}) : deps([]).capture(v)) })
    );
    await vi.advanceTimersByTimeAsync(15_000);
    await run;
    expect(store.snapshot).toMatchObject({ state: 'failed', total: 2, done: 1, failed: 1, currentPath: null });
  });

  it('stops before the next video on a cancel and returns to idle 2.5 s after a clean run', async () => {
    const store = new VideoThumbStore();
    const stored: string[] = [];
    await runVideoThumbs(
      store,
      deps([video('a'), video('b')], {
        store: async (id) => {
          stored.push(id);
          store.requestCancel();
        }
      })
    );
    expect(stored).toEqual(['a']);
    expect(store.snapshot.state).toBe('done');
    vi.advanceTimersByTime(2500);
    expect(store.snapshot.state).toBe('idle');
  });
});
