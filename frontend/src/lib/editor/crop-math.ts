// The crop frame's geometry in pixels of the upright photo: aspect presets, holding the frame
// inside the photo, and the moves and resizes of a drag.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type Handle = 'nw' | 'ne' | 'se' | 'sw' | 'n' | 'e' | 's' | 'w';
export type AspectKey = 'free' | 'original' | '1:1' | '16:9' | '4:3' | '3:2' | '9:16';

export const ASPECT_KEYS: AspectKey[] = ['free', 'original', '1:1', '16:9', '4:3', '3:2', '9:16'];
export const HANDLES: Handle[] = ['nw', 'ne', 'se', 'sw', 'n', 'e', 's', 'w'];
export const MIN_SIDE = 16;

const RATIOS: Record<Exclude<AspectKey, 'free' | 'original'>, number> = {
  '1:1': 1,
  '16:9': 16 / 9,
  '4:3': 4 / 3,
  '3:2': 3 / 2,
  '9:16': 9 / 16
};

export function aspectRatio(key: AspectKey, width: number, height: number): number | null {
  if (key === 'free') return null;
  if (key === 'original') return height === 0 ? null : width / height;
  return RATIOS[key];
}

const within = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function clampRect(rect: Rect, width: number, height: number): Rect {
  const w = within(rect.w, 0, width);
  const h = within(rect.h, 0, height);
  return { x: within(rect.x, 0, width - w), y: within(rect.y, 0, height - h), w, h };
}

/** The frame at a ratio about its centre, as large as it and the photo allow. */
export function applyAspect(rect: Rect, ratio: number | null, width: number, height: number): Rect {
  if (ratio === null) return clampRect(rect, width, height);
  const a = Math.min(rect.w, width);
  const b = Math.min(rect.h, height);
  let w = a;
  let h = a / ratio;
  if (h > b) {
    h = b;
    w = b * ratio;
  }
  const cx = rect.x + rect.w / 2;
  const cy = rect.y + rect.h / 2;
  return clampRect({ x: cx - w / 2, y: cy - h / 2, w, h }, width, height);
}

export function moved(start: Rect, dx: number, dy: number, width: number, height: number): Rect {
  return clampRect({ ...start, x: start.x + dx, y: start.y + dy }, width, height);
}

function resizedFree(start: Rect, handle: Handle, dx: number, dy: number, width: number, height: number): Rect {
  let left = start.x;
  let right = start.x + start.w;
  let top = start.y;
  let bottom = start.y + start.h;
  if (handle.includes('w')) left = within(left + dx, 0, right - MIN_SIDE);
  if (handle.includes('e')) right = within(right + dx, left + MIN_SIDE, width);
  if (handle.includes('n')) top = within(top + dy, 0, bottom - MIN_SIDE);
  if (handle.includes('s')) bottom = within(bottom + dy, top + MIN_SIDE, height);
  return clampRect({ x: left, y: top, w: right - left, h: bottom - top }, width, height);
}

function resizedAtRatio(start: Rect, handle: Handle, dx: number, dy: number, r: number, width: number, height: number): Rect {
  const west = handle.includes('w');
  const east = handle.includes('e');
  const north = handle.includes('n');
  const south = handle.includes('s');
  const ax = west ? start.x + start.w : east ? start.x : start.x + start.w / 2;
  const ay = north ? start.y + start.h : south ? start.y : start.y + start.h / 2;
  const gx = east ? dx : west ? -dx : 0;
  const gy = south ? dy : north ? -dy : 0;
  const corner = handle.length === 2;
  let w: number;
  if (corner) w = Math.abs(dx) >= Math.abs(dy) ? start.w + gx : (start.h + gy) * r;
  else if (east || west) w = start.w + gx;
  else w = (start.h + gy) * r;
  w = Math.max(MIN_SIDE, w);
  let h = w / r;
  if (h < MIN_SIDE) {
    h = MIN_SIDE;
    w = MIN_SIDE * r;
  }
  const roomX = west ? ax : east ? width - ax : 2 * Math.min(ax, width - ax);
  const roomY = north ? ay : south ? height - ay : 2 * Math.min(ay, height - ay);
  const most = Math.min(roomX, roomY * r);
  if (w > most) {
    w = most;
    h = w / r;
  }
  const x = west ? ax - w : east ? ax : ax - w / 2;
  const y = north ? ay - h : south ? ay : ay - h / 2;
  return clampRect({ x, y, w, h }, width, height);
}

export function resized(start: Rect, handle: Handle, dx: number, dy: number, ratio: number | null, width: number, height: number): Rect {
  return ratio === null ? resizedFree(start, handle, dx, dy, width, height) : resizedAtRatio(start, handle, dx, dy, ratio, width, height);
}

/**
 * The frame as the stack stores it: whole pixels inside the photo. The edges are rounded and the
 * size derived from them, so that rounding x and the width apart can never push the right or
 * bottom edge one pixel past the photo.
 */
export function cropRectOf(rect: Rect, width: number, height: number): { rect_x: number; rect_y: number; rect_w: number; rect_h: number } {
  const left = within(Math.round(rect.x), 0, width);
  const top = within(Math.round(rect.y), 0, height);
  const right = within(Math.round(rect.x + rect.w), left, width);
  const bottom = within(Math.round(rect.y + rect.h), top, height);
  return { rect_x: left, rect_y: top, rect_w: right - left, rect_h: bottom - top };
}
