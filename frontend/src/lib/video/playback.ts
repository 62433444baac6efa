// What the video stage decides without a video element: which files play directly, how times
// read and how large a captured thumbnail is.

const DIRECTLY_PLAYABLE = new Set(['video/mp4', 'video/quicktime', 'video/x-m4v', 'video/webm']);

export function directlyPlayable(mime: string | null | undefined): boolean {
  return typeof mime === 'string' && DIRECTLY_PLAYABLE.has(mime.toLowerCase());
}

/** The engine's answer to "can you play this media type" (a video element's `canPlayType`). */
export type CanPlayType = (type: string) => string;

/**
 * Whether the original is handed to the engine itself: its container is one the engine takes
 * and, when the program read the streams' codecs, the engine says it decodes them. QuickTime
 * and M4V files are asked about as MP4, the family they belong to.
 */
export function playsDirectly(mime: string | null | undefined, codecs: string | null | undefined, canPlayType: CanPlayType): boolean {
  if (!directlyPlayable(mime)) return false;
  if (!codecs) return true;
  const container = mime!.toLowerCase() === 'video/webm' ? 'video/webm' : 'video/mp4';
  return canPlayType(`${container}; codecs="${codecs}"`) !== '';
}

/** Whether the engine decodes HEVC, which a playback proxy otherwise converts to H.264. */
export function decodesHevc(canPlayType: CanPlayType): boolean {
  return canPlayType('video/mp4; codecs="hvc1.1.6.L93.B0"') !== '';
}

/** 0:59, 12:05, 1:00:00; "0:00" for a value that is not a positive number. */
export function timeText(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds <= 0) return '0:00';
  const whole = Math.floor(seconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const secs = String(whole % 60).padStart(2, '0');
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, '0')}:${secs}` : `${minutes}:${secs}`;
}

/** A clip's length: as `timeText`, except that a clip shorter than a second reads "0:01", not "0:00" like an empty one. */
export function lengthText(seconds: number): string {
  return timeText(Number.isFinite(seconds) && seconds > 0 ? Math.max(1, seconds) : seconds);
}

/** The time a seek to fraction `f` lands on, within 0 … duration. */
export function seekTime(fraction: number, duration: number): number {
  const f = Number.isFinite(fraction) ? Math.min(1, Math.max(0, fraction)) : 0;
  const length = Number.isFinite(duration) && duration > 0 ? duration : 0;
  return Math.min(length, Math.max(0, f * length));
}

export const THUMB_SIZE_CLASS = 512;
export const THUMB_WEBP_QUALITY = 0.85;

/** A frame's size brought to a long side of at most 512, each side at least 1. */
export function thumbSize(width: number, height: number): { width: number; height: number } {
  if (!Number.isFinite(width) || !Number.isFinite(height) || width <= 0 || height <= 0) return { width: 1, height: 1 };
  const long = Math.max(width, height);
  if (long <= THUMB_SIZE_CLASS) return { width: Math.round(width), height: Math.round(height) };
  const k = THUMB_SIZE_CLASS / long;
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

/** The buffered share of a video, 0 … 1, from the end of its last buffered range. */
export function bufferedFraction(lastEnd: number | null, duration: number): number {
  if (lastEnd === null || !(duration > 0)) return 0;
  return Math.min(1, Math.max(0, lastEnd / duration));
}
