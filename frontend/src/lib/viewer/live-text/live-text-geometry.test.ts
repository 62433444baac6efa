import { describe, expect, it } from 'vitest';

import { dimmerPath, lineBox, rebuildSelectedText, sourceScale, type OcrLine, type OcrResult } from './live-text-geometry';

// A line of `text` with 10-pixel characters and 20-pixel height at (x, y).
function line(text: string, x: number, y: number, height = 20): OcrLine {
  const w = 10 * Array.from(text).length;
  return { quad: [x, y, x + w, y, x + w, y + height, x, y + height], text, confidence: 0.9 };
}

function result(lines: OcrLine[]): OcrResult {
  return { source_w: 1000, source_h: 1000, lines };
}

const whole = (r: OcrResult) => r.lines.map((l, i) => ({ line: i, start: 0, end: Array.from(l.text).length }));

describe('copying recognised text', () => {
  it('joins far-apart pieces of one row with a tab and near ones with a space', () => {
    const far = result([line('Name', 0, 0), line('Price', 70, 0)]);
    expect(rebuildSelectedText(far, whole(far))).toBe('Name\tPrice');
    const near = result([line('Name', 0, 0), line('Price', 50, 0)]);
    expect(rebuildSelectedText(near, whole(near))).toBe('Name Price');
  });

  it.each([
    [36, '\n\n\n'],
    [16, '\n\n'],
    [10, '\n']
  ])('a gap of %d pixels under a 20-pixel row gives %j', (gap, breaks) => {
    const r = result([line('One', 0, 0), line('Two', 0, 20 + gap)]);
    expect(rebuildSelectedText(r, whole(r))).toBe(`One${breaks}Two`);
  });

  it.each([
    [50, 5],
    [5, 0],
    [600, 40]
  ])('a line %d pixels right of the leftmost is indented by %d spaces', (offset, spaces) => {
    const r = result([line('Top', 0, 0), line('Indented', offset, 25)]);
    expect(rebuildSelectedText(r, whole(r))).toBe(`Top\n${' '.repeat(spaces)}Indented`);
  });

  it('copies only the selected characters and nothing for an empty selection', () => {
    const r = result([line('Hello world', 0, 0), line('Second line', 0, 25)]);
    expect(rebuildSelectedText(r, [{ line: 0, start: 6, end: 11 }, { line: 1, start: 0, end: 6 }])).toBe('world\nSecond');
    expect(rebuildSelectedText(r, [])).toBe('');
    expect(rebuildSelectedText(r, [{ line: 0, start: 3, end: 3 }])).toBe('');
  });
});

describe('overlay geometry', () => {
  it('places a line box on the natural pixel grid with its angle and font size', () => {
    const r: OcrResult = { source_w: 500, source_h: 500, lines: [{ quad: [10, 10, 110, 10, 110, 30, 10, 30], text: 'x', confidence: 1 }] };
    const k = sourceScale(1000, r);
    expect(k).toBe(2);
    expect(lineBox(r.lines[0], k)).toEqual({ left: 20, top: 20, width: 200, height: 40, angle: 0, fontSize: 36 });
    expect(sourceScale(1000, { source_w: 0, source_h: 0, lines: [] })).toBe(1);
  });

  it('dims the whole photo with a widened hole per line', () => {
    expect(dimmerPath(100, 50, null)).toBe('M0 0H100V50H0Z');
    const r: OcrResult = { source_w: 100, source_h: 50, lines: [{ quad: [10, 10, 60, 10, 60, 20, 10, 20], text: 'x', confidence: 1 }] };
    expect(dimmerPath(100, 50, r)).toBe('M0 0H100V50H0ZM8.8 8.8L61.2 8.8L61.2 21.2L8.8 21.2Z');
  });
});
