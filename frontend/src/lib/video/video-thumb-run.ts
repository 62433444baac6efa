import type { MissingVideoThumb, VideoThumbPayload } from '$lib/ipc/command-records';
import { directlyPlayable } from './playback';
import type { VideoThumbStore } from './video-thumb-store.svelte';

export const CAPTURE_LIMIT_MS = 15_000;

export interface VideoThumbRunDeps {
  missing(): Promise<MissingVideoThumb[]>;
  /** Loads the video in the hidden element and captures one frame. */
  capture(video: MissingVideoThumb): Promise<VideoThumbPayload>;
  store(assetId: string, payload: VideoThumbPayload): Promise<unknown>;
  waitWhilePaused(cancelled: () => boolean): Promise<void>;
}

function withLimit<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, fail) => {
    timer = setTimeout(() => fail(new Error(`capture timed out after ${ms} ms`)), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

/** One run over the videos without thumbnails, one at a time, yielding to the user between them. */
export async function runVideoThumbs(progress: VideoThumbStore, deps: VideoThumbRunDeps): Promise<void> {
  const videos = (await deps.missing()).filter((video) => video.mime_type === null || directlyPlayable(video.mime_type));
  if (videos.length === 0) return;
  progress.beginRun(videos.length);
  let done = 0;
  let failed = 0;
  const cancelled = () => progress.snapshot.cancelRequested;
  try {
    for (const video of videos) {
      await deps.waitWhilePaused(cancelled);
      if (cancelled()) break;
      progress.reportProgress({ done, failed, current: video.original_path });
      try {
        const payload = await withLimit(deps.capture(video), CAPTURE_LIMIT_MS);
        await deps.store(video.id, payload);
        done++;
      } catch (error) {
        console.warn('[bg-thumbs] capture failed', video.original_path, error);
        failed++;
      }
      progress.reportProgress({ done, failed, current: video.original_path });
    }
  } catch (error) {
    console.error('[bg-thumbs] run failed', error);
    failed = Math.max(1, failed);
  }
  progress.finishRun({ done, failed });
}
