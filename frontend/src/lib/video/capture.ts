import type { VideoThumbPayload } from '$lib/commands/assets';
import { THUMB_SIZE_CLASS, THUMB_WEBP_QUALITY, thumbSize } from './playback';

type FrameVideo = HTMLVideoElement & { requestVideoFrameCallback?: (callback: () => void) => number };

/** Waits until the element has a decoded frame to draw. */
async function decodedFrame(video: FrameVideo): Promise<void> {
  if (typeof video.requestVideoFrameCallback === 'function') {
    await new Promise<void>((done) => video.requestVideoFrameCallback?.(() => done()));
    return;
  }
  const duration = video.duration;
  if (!(duration > 0)) return;
  await new Promise<void>((done) => {
    video.addEventListener('seeked', () => done(), { once: true });
    try {
      video.currentTime = Math.min(0.1, duration * 0.01);
    } catch {
      done();
    }
  });
}

/** One frame of the video as a WebP thumbnail of at most 512 px on its long side. */
export async function captureThumbnail(video: HTMLVideoElement): Promise<VideoThumbPayload> {
  await decodedFrame(video);
  if (!(video.videoWidth > 0) || !(video.videoHeight > 0)) throw new Error('video has no decoded frame');
  if (typeof OffscreenCanvas === 'undefined') throw new Error('OffscreenCanvas is not available in this webview');
  const { width, height } = thumbSize(video.videoWidth, video.videoHeight);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  if (!context) throw new Error('canvas 2d context unavailable');
  context.drawImage(video, 0, 0, width, height);
  const blob = await canvas.convertToBlob({ type: 'image/webp', quality: THUMB_WEBP_QUALITY });
  if (blob.type !== 'image/webp') throw new Error(`the web view encoded ${blob.type || 'nothing'} instead of WebP`);
  const bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
  return { size: THUMB_SIZE_CLASS, bytes, width, height };
}
