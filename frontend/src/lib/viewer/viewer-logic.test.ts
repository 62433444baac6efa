import { describe, expect, it, vi } from 'vitest';

import { LruCache } from './lru-cache';
import { neighboursOf } from './neighbours';
import { previewCapacity, targetLongEdge, uprightSize } from './preload-size';
import { fewerThanAsked, RenditionSharpener, zoomedEdge } from './rendition';
import { fit, panned, toggled, wheelDelta, wheelFactor, zoomAbout } from './zoom';

const stage = { width: 1000, height: 800 };

describe('photo placement', () => {
  it('never enlarges a small photo and keeps it centred through a double-click and a pan', () => {
    const small = { width: 100, height: 80 };
    const fitted = fit(stage, small);
    expect(fitted).toEqual({ scale: 1, offsetX: 450, offsetY: 360 });
    expect(toggled(stage, small, fitted)).toEqual(fitted);
    expect(panned(stage, small, fitted, 200, -50)).toEqual(fitted);
  });

  it('holds zoom between the fit scale and 16, about the pointer', () => {
    const big = { width: 4000, height: 3000 };
    const fitted = fit(stage, big);
    expect(fitted.scale).toBe(0.25);
    expect(zoomAbout(stage, big, fitted, 0.1, 500, 400).scale).toBe(0.25);
    expect(zoomAbout(stage, big, fitted, 1000, 500, 400).scale).toBe(16);
    const zoomed = zoomAbout(stage, big, fitted, 2, 500, 400);
    expect(zoomed.scale).toBe(0.5);
    // The point under the pointer stays put: (500 - offset) / scale is the same image point.
    expect((500 - zoomed.offsetX) / 0.5).toBeCloseTo((500 - fitted.offsetX) / 0.25);
  });

  it('uses 0.05 as the floor when the fit scale is smaller', () => {
    const huge = { width: 100_000, height: 100 };
    const fitted = fit(stage, huge);
    expect(fitted.scale).toBe(0.01);
    expect(zoomAbout(stage, huge, fitted, 0.5, 0, 0).scale).toBe(0.05);
  });

  it('pans a zoomed photo without opening a gap at an edge', () => {
    const big = { width: 4000, height: 3000 };
    const actual = toggled(stage, big, fit(stage, big));
    expect(actual.scale).toBe(1);
    expect(panned(stage, big, actual, 10_000, 10_000)).toMatchObject({ offsetX: 0, offsetY: 0 });
    expect(panned(stage, big, actual, -10_000, -10_000)).toMatchObject({ offsetX: -3000, offsetY: -2200 });
  });

  it('brings wheel deltas to pixels and holds them within 30', () => {
    expect(wheelFactor(wheelDelta(3, 1))).toBeCloseTo(Math.exp(-0.3));
    expect(wheelDelta(500, 0)).toBe(30);
    expect(wheelDelta(-1, 2)).toBe(-30);
  });
});

describe('neighbour preloading', () => {
  it('finds the neighbours in the caller order', () => {
    expect(neighboursOf(['a', 'b', 'c'], 'b')).toEqual({ prev: 'a', next: 'c' });
    expect(neighboursOf(['a'], 'a')).toEqual({});
    expect(neighboursOf(['a', 'b'], 'x')).toEqual({});
    expect(neighboursOf(['a', 'b'], null)).toEqual({});
  });

  it('decodes no larger than the stage in device pixels, upright', () => {
    const upright = uprightSize(6000, 4000, 6);
    expect(upright).toEqual({ width: 4000, height: 6000 });
    expect(targetLongEdge(upright, stage, 2)).toBe(1600);
    expect(targetLongEdge({ width: 300, height: 200 }, stage, 1)).toBe(300);
  });

  it('keeps at most the capacity of the mode and releases every bitmap on close', () => {
    const released: string[] = [];
    const cache = new LruCache<string, string>(previewCapacity('light'), (key) => released.push(key));
    for (const id of ['1', '2', '3', '4', '5']) cache.set(id, `bitmap ${id}`);
    expect(cache.size).toBe(2);
    expect(released).toEqual(['1', '2', '3']);
    cache.get('4');
    cache.set('6', 'bitmap 6');
    expect(cache.has('4')).toBe(true);
    expect(cache.has('5')).toBe(false);
    cache.evictAll();
    expect(released).toEqual(['1', '2', '3', '5', '4', '6']);
    expect(previewCapacity(null)).toBe(4);
    expect(previewCapacity('full')).toBe(6);
  });

  it('refuses a capacity below 1', () => {
    expect(() => new LruCache(0)).toThrow('LruCache capacity must be at least 1, got 0');
    const onEvict = vi.fn();
    const cache = new LruCache<string, number>(1, onEvict);
    cache.set('a', 1);
    cache.clear();
    expect(onEvict).not.toHaveBeenCalled();
  });
});

describe('sharper renditions of a zoomed photo', () => {
  // The 12 MP portrait photo, first shown from an 856-pixel rendition.
  const upright = { width: 3024, height: 4032 };

  function sharpener(answers: (path: string) => Promise<string>) {
    const asked: string[] = [];
    const shown: string[] = [];
    const revoked: string[] = [];
    const load = (path: string) => {
      asked.push(path);
      return answers(path);
    };
    const made = new RenditionSharpener('a1', upright, (url) => shown.push(url), load, (url) => revoked.push(url));
    made.holding(856);
    return { made, asked, shown, revoked };
  }

  it('covers the zoomed size on the screen, never more than the photo', () => {
    expect(zoomedEdge(upright, 0.2123, 1)).toBe(856);
    expect(zoomedEdge(upright, 0.5, 2)).toBe(4032);
    expect(zoomedEdge(upright, 16, 1)).toBe(4032);
    expect(zoomedEdge({ width: 20_000, height: 10_000 }, 1, 1)).toBe(8192);
  });

  it('tells a picture that holds all the photo has from one the size asked', () => {
    const camera = { width: 3408, height: 2272 };
    expect(fewerThanAsked({ width: 1620, height: 1080 }, 3408, camera)).toBe(true);
    expect(fewerThanAsked({ width: 1200, height: 800 }, 1200, camera)).toBe(false);
    expect(fewerThanAsked({ width: 1199, height: 799 }, 1200, camera)).toBe(false);
    // A photo smaller than the edge asked comes at its own size.
    expect(fewerThanAsked({ width: 500, height: 250 }, 1200, { width: 500, height: 250 })).toBe(false);
  });

  it('asks once the zoom stands, keeps the picture until the answer, and never asks a size it holds', async () => {
    vi.useFakeTimers();
    let answer: (url: string) => void = () => {};
    const { made, asked, shown, revoked } = sharpener(() => new Promise((resolve) => (answer = resolve)));
    made.zoomed(0.2123, 1);
    made.zoomed(0.5, 1);
    made.zoomed(1, 1);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked).toEqual(['/quillory-render/a1?edge=4032']);
    expect(shown).toEqual([]);
    made.zoomed(2, 1);
    await vi.advanceTimersByTimeAsync(250);
    answer('blob:full');
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual(['blob:full']);
    made.zoomed(0.5, 1);
    made.zoomed(4, 1);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked).toHaveLength(1);
    made.dispose();
    expect(revoked).toEqual(['blob:full']);
    vi.useRealTimers();
  });

  it('keeps the current picture when the program refuses, and asks a larger size only when zoomed further', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { made, asked, shown } = sharpener(() => Promise.reject(new Error('503 the rendition budget is spent')));
    made.zoomed(0.5, 1);
    await vi.advanceTimersByTimeAsync(250);
    made.zoomed(0.5, 1);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked).toEqual(['/quillory-render/a1?edge=2016']);
    made.zoomed(1, 1);
    await vi.advanceTimersByTimeAsync(250);
    expect(asked).toEqual(['/quillory-render/a1?edge=2016', '/quillory-render/a1?edge=4032']);
    expect(shown).toEqual([]);
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
});
