// The subject's outline: marching squares over the mask (inside from 128 on, outside beyond its
// edges), chained into closed contours, straight runs merged, specks dropped, and the points
// given in 0 … 1 of the photo's width and height.
import type { Mask } from './color-kernel';

export interface ContourPoint {
  u: number;
  v: number;
}

type Point = [number, number];
type Edge = 'top' | 'right' | 'bottom' | 'left';

const MIN_AREA = 16;

// Segments (start → end) per cell value; corners top-left 1, top-right 2, bottom-right 4, bottom-left 8.
const SEGMENTS: Record<number, [Edge, Edge][]> = {
  1: [['left', 'top']],
  2: [['top', 'right']],
  3: [['left', 'right']],
  4: [['right', 'bottom']],
  5: [
    ['left', 'top'],
    ['right', 'bottom']
  ],
  6: [['top', 'bottom']],
  7: [['left', 'bottom']],
  8: [['bottom', 'left']],
  9: [['bottom', 'top']],
  10: [
    ['top', 'right'],
    ['bottom', 'left']
  ],
  11: [['bottom', 'right']],
  12: [['right', 'left']],
  13: [['right', 'top']],
  14: [['top', 'left']]
};

function midpoint(edge: Edge, x: number, y: number): Point {
  switch (edge) {
    case 'top':
      return [2 * x + 1, 2 * y];
    case 'right':
      return [2 * x + 2, 2 * y + 1];
    case 'bottom':
      return [2 * x + 1, 2 * y + 2];
    case 'left':
      return [2 * x, 2 * y + 1];
  }
}

const key = (p: Point) => `${p[0]},${p[1]}`;

/** Twice the signed area on the doubled grid, halved: the area in doubled units. */
function shoelace(points: Point[]): number {
  let sum = 0;
  for (let i = 0; i < points.length; i++) {
    const [x1, y1] = points[i];
    const [x2, y2] = points[(i + 1) % points.length];
    sum += x1 * y2 - x2 * y1;
  }
  return Math.abs(sum) / 2;
}

function withoutStraightRuns(points: Point[]): Point[] {
  return points.filter((point, i) => {
    const prev = points[(i - 1 + points.length) % points.length];
    const next = points[(i + 1) % points.length];
    return (point[0] - prev[0]) * (next[1] - prev[1]) - (point[1] - prev[1]) * (next[0] - prev[0]) !== 0;
  });
}

export function maskContours(mask: Mask): ContourPoint[][] {
  const { width, height, weights } = mask;
  const inside = (x: number, y: number) => x >= 0 && y >= 0 && x < width && y < height && weights[y * width + x] >= 128;
  const segments = new Map<string, Point>();
  for (let y = -1; y < height; y++) {
    for (let x = -1; x < width; x++) {
      const value = (inside(x, y) ? 1 : 0) | (inside(x + 1, y) ? 2 : 0) | (inside(x + 1, y + 1) ? 4 : 0) | (inside(x, y + 1) ? 8 : 0);
      for (const [from, to] of SEGMENTS[value] ?? []) segments.set(key(midpoint(from, x, y)), midpoint(to, x, y));
    }
  }
  const contours: ContourPoint[][] = [];
  while (segments.size > 0) {
    const [startKey] = segments.keys();
    const chain: Point[] = [startKey.split(',').map(Number) as Point];
    let at = startKey;
    for (;;) {
      const next = segments.get(at);
      if (!next) break;
      segments.delete(at);
      at = key(next);
      if (at === startKey) break;
      chain.push(next);
    }
    if (chain.length < 3) continue;
    const points = withoutStraightRuns(chain);
    if (points.length < 3 || shoelace(points) / 4 < MIN_AREA) continue;
    const held = (value: number) => Math.min(1, Math.max(0, value));
    contours.push(points.map(([x, y]) => ({ u: held((x / 2 + 0.5) / width), v: held((y / 2 + 0.5) / height) })));
  }
  return contours;
}

/** A contour's closed length in photo pixels and its lap time (2.4 … 8 s). */
export function contourPerimeter(contour: ContourPoint[], width: number, height: number): number {
  let length = 0;
  for (let i = 0; i < contour.length; i++) {
    const a = contour[i];
    const b = contour[(i + 1) % contour.length];
    length += Math.hypot((b.u - a.u) * width, (b.v - a.v) * height);
  }
  return length;
}

export function lapSeconds(perimeter: number): number {
  return Math.min(8, Math.max(2.4, perimeter / 1800));
}
