// The CPU copy of the preview's colour kernel (the same formulas and order as the program's
// renderer and the GPU passes), the masked blend and the histogram built on them.
import { EPSILON, type Adjust } from './edit-stack';

export interface Rgba {
  width: number;
  height: number;
  rgba: Uint8ClampedArray;
}

export interface Mask {
  width: number;
  height: number;
  weights: Uint8Array;
}

const set = (value: number) => Math.abs(value) > EPSILON;
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

function smoothstep(a: number, b: number, x: number): number {
  const t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

function saturate(rgb: [number, number, number], saturation: number, vibrance: number): [number, number, number] {
  const [r, g, b] = rgb;
  const max = Math.max(r, g, b);
  const delta = max - Math.min(r, g, b);
  let hue = 0;
  if (delta >= EPSILON) {
    if (Math.abs(max - r) < EPSILON) hue = 60 * (((g - b) / delta) % 6);
    else if (Math.abs(max - g) < EPSILON) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
    if (hue < 0) hue += 360;
  }
  const s = max <= 0 ? 0 : delta / max;
  let s2 = s;
  if (set(saturation)) s2 = clamp01(s2 * (1 + saturation));
  if (set(vibrance)) s2 = clamp01(s2 + vibrance * (1 - s));
  const h = (hue % 360) / 60;
  const sector = Math.max(0, Math.trunc(h));
  const c = s2 * max;
  const x = (1 - Math.abs((h % 2) - 1)) * c;
  const m = max - c;
  const table: [number, number, number][] = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x]
  ];
  const [r2, g2, b2] = table[Math.min(sector, 5)];
  return [r2 + m, g2 + m, b2 + m];
}

/** One pixel's r, g, b (0 … 1) through the ten steps; the result is encoded and held in 0 … 1. */
export function adjustPixel(rgb: [number, number, number], a: Adjust): [number, number, number] {
  let c = rgb.map((v) => Math.pow(v, 2.2)) as [number, number, number];
  if (set(a.exposure)) c = c.map((v) => v * Math.pow(2, a.exposure)) as [number, number, number];
  if (set(a.highlights)) c = c.map((v) => v + a.highlights * smoothstep(0.5, 1, v) * (1 - v)) as [number, number, number];
  if (set(a.shadows)) c = c.map((v) => v + a.shadows * (1 - smoothstep(0, 0.5, v)) * v) as [number, number, number];
  if (set(a.contrast)) c = c.map((v) => (v - 0.5) * (1 + a.contrast) + 0.5) as [number, number, number];
  if (set(a.brightness)) c = c.map((v) => v + 0.5 * a.brightness) as [number, number, number];
  if (set(a.saturation) || set(a.vibrance)) c = saturate(c, a.saturation, a.vibrance);
  if (set(a.warmth)) c = [c[0] + 0.1 * a.warmth, c[1], c[2] - 0.1 * a.warmth];
  if (set(a.tint)) c = [c[0], c[1] + 0.1 * a.tint, c[2]];
  return c.map((v) => Math.pow(clamp01(v), 1 / 2.2)) as [number, number, number];
}

const toByte = (v: number) => Math.min(255, Math.max(0, Math.round(v * 255)));

/** A new image: every pixel through the kernel, alpha copied (no sharpening). */
export function adjustImage(image: Rgba, adjust: Adjust): Rgba {
  const out = new Uint8ClampedArray(image.rgba.length);
  for (let at = 0; at < out.length; at += 4) {
    const [r, g, b] = adjustPixel([image.rgba[at] / 255, image.rgba[at + 1] / 255, image.rgba[at + 2] / 255], adjust);
    out[at] = toByte(r);
    out[at + 1] = toByte(g);
    out[at + 2] = toByte(b);
    out[at + 3] = image.rgba[at + 3];
  }
  return { width: image.width, height: image.height, rgba: out };
}

/** The bilinear mask weight (0 … 1) at a point of normalised coordinates; edges repeat outward. */
export function maskWeight(mask: Mask, u: number, v: number): number {
  const sample = (coordinate: number, size: number) => {
    const position = coordinate * size - 0.5;
    const low = Math.floor(position);
    return { a: Math.min(size - 1, Math.max(0, low)), b: Math.min(size - 1, Math.max(0, low + 1)), f: position - low };
  };
  const x = sample(u, mask.width);
  const y = sample(v, mask.height);
  const p = (col: number, row: number) => mask.weights[row * mask.width + col] / 255;
  const top = (1 - x.f) * p(x.a, y.a) + x.f * p(x.b, y.a);
  const bottom = (1 - x.f) * p(x.a, y.b) + x.f * p(x.b, y.b);
  return (1 - y.f) * top + y.f * bottom;
}

/** The adjustment blended in by the mask (or its inverse), every channel rounded. */
export function blendMasked(base: Rgba, adjust: Adjust, mask: Mask, invert: boolean): Rgba {
  const adjusted = adjustImage(base, adjust);
  const out = new Uint8ClampedArray(base.rgba.length);
  for (let y = 0; y < base.height; y++) {
    for (let x = 0; x < base.width; x++) {
      const w = maskWeight(mask, (x + 0.5) / base.width, (y + 0.5) / base.height);
      const weight = invert ? 1 - w : w;
      const at = (y * base.width + x) * 4;
      for (let c = 0; c < 4; c++) out[at + c] = Math.round(base.rgba[at + c] + (adjusted.rgba[at + c] - base.rgba[at + c]) * weight);
    }
  }
  return { width: base.width, height: base.height, rgba: out };
}

export interface Histogram {
  r: number[];
  g: number[];
  b: number[];
  luma: number[];
}

export function histogramOf(image: Rgba): Histogram {
  const bins = () => new Array<number>(256).fill(0);
  const out: Histogram = { r: bins(), g: bins(), b: bins(), luma: bins() };
  for (let at = 0; at < image.rgba.length; at += 4) {
    const [r, g, b] = [image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]];
    out.r[r]++;
    out.g[g]++;
    out.b[b]++;
    out.luma[Math.min(255, Math.max(0, Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b)))]++;
  }
  return out;
}

/** The area of one channel on a 100 × 100 chart: (0,100), the bins, (100,100), closed. */
export function histogramPath(counts: number[]): string {
  const top = Math.max(1, ...counts);
  const n = counts.length;
  const points = counts.map((count, i) => `L${((i / (n - 1)) * 100).toFixed(2)},${(100 - (count / top) * 100).toFixed(2)}`);
  return `M0.00,100.00 ${points.join(' ')} L100.00,100.00 Z`;
}
