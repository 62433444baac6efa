import type { ThumbRecord } from '$lib/commands/assets';
import type { Size } from './zoom';

/** The displayed size of a photo: EXIF orientations 5 to 8 turn it a quarter. */
export function uprightSize(width: number, height: number, orientation: number | null | undefined): Size {
  return orientation !== null && orientation !== undefined && orientation >= 5 && orientation <= 8
    ? { width: height, height: width }
    : { width, height };
}

/** The long edge a neighbour is decoded at: no larger than the stage in device pixels. */
export function targetLongEdge(upright: Size, stage: Size, pixelRatio: number): number {
  const k = Math.min(1, (stage.width * pixelRatio) / upright.width, (stage.height * pixelRatio) / upright.height);
  return Math.max(1, Math.round(Math.max(upright.width, upright.height) * k));
}

/** The bitmap cache's capacity for a performance mode. */
export function previewCapacity(mode: string | null | undefined): number {
  return mode === 'light' ? 2 : mode === 'full' ? 6 : 4;
}

/** The sharpest of an asset's thumbnails, or none. */
export function largestThumb(thumbs: readonly ThumbRecord[]): ThumbRecord | null {
  return thumbs.reduce<ThumbRecord | null>((largest, thumb) => (largest && largest.size >= thumb.size ? largest : thumb), null);
}
