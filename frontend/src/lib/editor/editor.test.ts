import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { adjustImage, blendMasked, histogramPath, maskWeight, type Rgba } from './color-kernel';
import { applyAspect, aspectRatio, cropRectOf, moved, resized, type Rect } from './crop-math';
import {
  neutralAdjust,
  normaliseStack,
  sliderFill,
  sliderValueText,
  withBackgroundRemoval,
  withCrop,
  withoutSubject,
  withPastedAdjust,
  withSlider,
  withSubjectSlider,
  type Adjust,
  type EditStack
} from './edit-stack';
import { EditorStore, sourceOf, type EditorCommands } from './editor-store.svelte';
import { maskPayload, rgbaPayload } from './payload';
import { edgeCeiling, firstLoadEdge, needsUpgrade } from './preview-source';
import type { AssetView } from '$lib/ipc/command-records';
import golden from '../../../../tests/core/editor/adjust_golden.json';

const grey = (value: number, alpha = 255): Rgba => ({ width: 1, height: 1, rgba: new Uint8ClampedArray([value, value, value, alpha]) });
const rgb = (image: Rgba) => Array.from(image.rgba.slice(0, 3));

describe('colour kernel', () => {
  it.each([
    ['exposure', 1, 128, [175, 175, 175]],
    ['exposure', -1, 200, [146, 146, 146]],
    ['contrast', 0.5, 64, [0, 0, 0]],
    ['contrast', 0.5, 192, [195, 195, 195]],
    ['brightness', 0.2, 100, [130, 130, 130]],
    ['warmth', 1, 128, [152, 128, 97]],
    ['vibrance', 0.5, 128, [128, 93, 93]]
  ] as const)('%s %d turns grey %d into %j, as the program renders it', (key, value, byte, expected) => {
    expect(rgb(adjustImage(grey(byte), { ...neutralAdjust(), [key]: value }))).toEqual(expected);
  });

  it('gives every byte back through a neutral pass and never touches alpha', () => {
    const image: Rgba = { width: 256, height: 1, rgba: new Uint8ClampedArray(256 * 4) };
    for (let i = 0; i < 256; i++) image.rgba.set([i, i, i, 255 - i], i * 4);
    expect(adjustImage(image, neutralAdjust()).rgba).toEqual(image.rgba);
    expect(adjustImage(grey(255, 7), { ...neutralAdjust(), exposure: 1 }).rgba[3]).toBe(7);
  });

  it('blends a masked adjustment by the mask or its inverse', () => {
    const mask = { width: 2, height: 1, weights: new Uint8Array([255, 0]) };
    const image: Rgba = { width: 2, height: 1, rgba: new Uint8ClampedArray([128, 128, 128, 255, 128, 128, 128, 255]) };
    const up = { ...neutralAdjust(), exposure: 1 };
    expect(Array.from(blendMasked(image, up, mask, false).rgba)).toEqual([175, 175, 175, 255, 128, 128, 128, 255]);
    expect(Array.from(blendMasked(image, up, mask, true).rgba)).toEqual([128, 128, 128, 255, 175, 175, 175, 255]);
    expect(maskWeight({ width: 1, height: 1, weights: new Uint8Array([51]) }, 0.9, 0.1)).toBeCloseTo(0.2);
  });

  it('draws a histogram area from (0,100) to (100,100) with two decimals', () => {
    expect(histogramPath([0, 2, 1])).toBe('M0.00,100.00 L0.00,100.00 L50.00,0.00 L100.00,50.00 L100.00,100.00 Z');
  });
});

// The vectors the C++ renderer is checked against, worked out from the written rules by
// tests/core/editor/adjust_golden.py: the preview's CPU kernel must give the same bytes.
describe('colour kernel against the shared golden vectors', () => {
  const bytes = (hex: string) => Uint8ClampedArray.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
  const hex = (data: Uint8ClampedArray) => Array.from(data, (b) => b.toString(16).padStart(2, '0')).join('');
  const unsharpened = golden.cases.filter((c) => Math.abs(c.stack.ops[0].sharpness) <= 1e-6);

  it('holds the cases the program checks', () => expect(unsharpened.length).toBeGreaterThanOrEqual(25));

  it.each(unsharpened)('$name', ({ width, height, input, output, stack }) => {
    const rendered = adjustImage({ width, height, rgba: bytes(input) }, stack.ops[0] as Adjust);
    expect(hex(rendered.rgba)).toBe(output);
  });
});

describe('edit stack changes', () => {
  const crop = { rect_x: 1, rect_y: 2, rect_w: 3, rect_h: 4 };

  it('keeps mask operations before the crop and the background after the subject', () => {
    let stack: EditStack = withCrop({ ops: [] }, crop);
    stack = withBackgroundRemoval(stack, true);
    stack = withSubjectSlider(stack, 'background', 'exposure', 0.5);
    stack = withSubjectSlider(stack, 'subject', 'contrast', 0.2);
    stack = withSlider(stack, 'warmth', 0.1);
    expect(stack.ops.map((op) => (op.type === 'masked_adjust' ? `masked:${op.invert}` : op.type))).toEqual([
      'adjust',
      'masked:false',
      'masked:true',
      'background_removal',
      'crop_rotate'
    ]);
    expect(withBackgroundRemoval(stack, true).ops.filter((op) => op.type === 'background_removal')).toHaveLength(1);
    expect(withoutSubject(stack).ops.map((op) => op.type)).toEqual(['adjust', 'crop_rotate']);
    expect(withBackgroundRemoval(stack, false).ops.some((op) => op.type === 'background_removal')).toBe(false);
  });

  it('sets a slider in every adjust, and a paste replaces adjusts only', () => {
    const first = withSlider({ ops: [] }, 'exposure', 0.5);
    expect(first.ops).toEqual([{ type: 'adjust', ...neutralAdjust(), exposure: 0.5 }]);
    const pasted = withPastedAdjust(withCrop(withSlider(first, 'tint', 1), crop), { ...neutralAdjust(), shadows: 0.3 });
    expect(pasted.ops).toEqual([{ type: 'adjust', ...neutralAdjust(), shadows: 0.3 }, { type: 'crop_rotate', ...crop, rotation_deg: 0 }]);
    expect(withCrop(pasted, { ...crop, rect_w: 9 }).ops.filter((op) => op.type === 'crop_rotate')).toHaveLength(1);
  });

  it('reads the program’s stack into the editor’s form', () => {
    expect(normaliseStack({ ops: [{ type: 'adjust', exposure: 1 }] }).ops[0]).toEqual({ type: 'adjust', ...neutralAdjust(), exposure: 1 });
    expect(normaliseStack(null)).toEqual({ ops: [] });
  });

  it.each([
    [0.004, '0'],
    [0.3, '+30'],
    [-0.25, '\u221225']
  ])('shows %d as %s', (value, text) => expect(sliderValueText(value)).toBe(text));

  it('fills the track from 0 to the value', () => {
    expect(sliderFill(-0.5)).toEqual({ left: 25, width: 25 });
    expect(sliderFill(2)).toEqual({ left: 50, width: 50 });
  });
});

describe('crop geometry', () => {
  const whole = (w: number, h: number): Rect => ({ x: 0, y: 0, w, h });

  it('fits presets about the frame’s centre', () => {
    expect(applyAspect(whole(6000, 4000), aspectRatio('1:1', 6000, 4000), 6000, 4000)).toEqual({ x: 1000, y: 0, w: 4000, h: 4000 });
    const wide = applyAspect(whole(4000, 3000), 16 / 9, 4000, 3000);
    expect(wide).toEqual({ x: 0, y: 375, w: 4000, h: 2250 });
    const tall = applyAspect(wide, 9 / 16, 4000, 3000);
    expect(tall.w).toBeCloseTo(1265.625);
    expect(tall.h).toBe(2250);
    expect(aspectRatio('original', 10, 0)).toBeNull();
  });

  it('stops drags at the minimum side and at the photo’s edges', () => {
    expect(resized({ x: 0, y: 0, w: 100, h: 100 }, 'n', 0, 200, null, 500, 500)).toEqual({ x: 0, y: 84, w: 100, h: 16 });
    expect(resized({ x: 300, y: 300, w: 100, h: 100 }, 'se', 500, 400, 1, 500, 500)).toEqual({ x: 300, y: 300, w: 200, h: 200 });
    expect(moved({ x: 10, y: 10, w: 100, h: 50 }, 1000, -1000, 500, 400)).toEqual({ x: 400, y: 0, w: 100, h: 50 });
  });

  it('rounds the edges and derives the size, inside the photo at all four edges', () => {
    const cases: [string, Rect, { rect_x: number; rect_y: number; rect_w: number; rect_h: number }][] = [
      // A half-pixel drag of the west handle: x and the width rounded apart gave x 1, width 4000.
      ['west', { x: 0.5, y: 0, w: 3999.5, h: 3000 }, { rect_x: 1, rect_y: 0, rect_w: 3999, rect_h: 3000 }],
      ['east', { x: 10.4, y: 0, w: 3989.6, h: 3000 }, { rect_x: 10, rect_y: 0, rect_w: 3990, rect_h: 3000 }],
      ['north', { x: 0, y: 0.5, w: 4000, h: 2999.5 }, { rect_x: 0, rect_y: 1, rect_w: 4000, rect_h: 2999 }],
      ['south', { x: 0, y: 20.5, w: 4000, h: 2979.5 }, { rect_x: 0, rect_y: 21, rect_w: 4000, rect_h: 2979 }],
      ['beyond the corner', { x: -0.4, y: -0.4, w: 4000.9, h: 3000.9 }, { rect_x: 0, rect_y: 0, rect_w: 4000, rect_h: 3000 }],
      ['9 : 16 about the centre', { x: 1367.1875, y: 375, w: 1265.625, h: 2250 }, { rect_x: 1367, rect_y: 375, rect_w: 1266, rect_h: 2250 }]
    ];
    for (const [edge, rect, stored] of cases) {
      const written = cropRectOf(rect, 4000, 3000);
      expect(written, edge).toEqual(stored);
      expect(written.rect_x + written.rect_w, edge).toBeLessThanOrEqual(4000);
      expect(written.rect_y + written.rect_h, edge).toBeLessThanOrEqual(3000);
    }
  });
});

describe('pixel payloads', () => {
  const payload = (width: number, height: number, extra: number) => {
    const bytes = new Uint8Array(8 + extra);
    new DataView(bytes.buffer).setUint32(0, width, true);
    new DataView(bytes.buffer).setUint32(4, height, true);
    return bytes;
  };

  it('reads the size and checks the length', () => {
    expect(rgbaPayload(payload(3, 2, 24))).toMatchObject({ width: 3, height: 2 });
    expect(() => rgbaPayload(payload(3, 2, 23))).toThrow('RGBA source payload is 23 bytes but 3x2 needs 24');
    expect(() => maskPayload(new Uint8Array(7))).toThrow('subject mask payload shorter than its 8-byte header');
  });
});

describe('preview resolution', () => {
  it('loads what the stage shows, then the mode’s ceiling once zoomed past it', () => {
    const ceiling = edgeCeiling('light', 6000, 16384);
    expect(ceiling).toBe(2048);
    expect(firstLoadEdge({ width: 6000, height: 4000 }, { width: 1500, height: 1000 }, 1, ceiling)).toBe(1500);
    expect(needsUpgrade(1500, ceiling, 6000, 1, 1)).toBe(true);
    expect(needsUpgrade(2048, ceiling, 6000, 1, 1)).toBe(false);
    expect(edgeCeiling('full', 6000, 4096)).toBe(4096);
  });
});

describe('editor store', () => {
  const view = { kind: 'photo', original_path: '/lib/a.jpg', width: 40, height: 30, orientation: 6 } as AssetView;
  let commands: EditorCommands & { calls: unknown[][] };
  let store: EditorStore;

  beforeEach(() => {
    vi.useFakeTimers();
    const calls: unknown[][] = [];
    commands = {
      calls,
      getStack: async () => ({ ops: [] }),
      assetView: async () => view,
      setStack: async (id, stack) => (calls.push(['set', id, stack]), null),
      revert: async (id) => (calls.push(['revert', id]), null),
      saveCopy: async (id, stack, channel) => {
        calls.push(['save', id, stack]);
        channel.deliver(0, { stage: 'rendering' });
        return { dest: '/lib/a_edited_1.jpg', asset_id: 'copy' };
      },
      cancelSaveCopy: async () => null
    };
    store = new EditorStore(commands);
  });
  afterEach(() => vi.useRealTimers());

  it('takes the upright size the catalogue stores and saves a slider 600 ms after the last change', async () => {
    await store.open('a');
    // The record of an orientation-6 photo already holds its upright size.
    expect(store.source).toEqual({ originalPath: '/lib/a.jpg', width: 40, height: 30 });
    expect(sourceOf({ ...view, kind: 'video' })).toBeNull();
    store.setSlider('exposure', 0.2);
    await vi.advanceTimersByTimeAsync(400);
    store.setSlider('exposure', 0.5);
    await vi.advanceTimersByTimeAsync(599);
    expect(commands.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(commands.calls).toEqual([['set', 'a', { ops: [{ type: 'adjust', ...neutralAdjust(), exposure: 0.5 }] }]]);
    expect(store.saveState).toBe('saved');
  });

  it('stays open while a pending change cannot be saved', async () => {
    await store.open('a');
    commands.setStack = async () => {
      throw new Error('disk full');
    };
    store.setSlider('tint', 0.1);
    expect(await store.close()).toBe(false);
    expect(store.isOpen).toBe(true);
    expect(store.errorMessage).toBe('disk full');
    commands.setStack = async () => null;
    expect(await store.close()).toBe(true);
  });

  it('ends a comparison when the stack changes and empties the stack after a saved copy', async () => {
    await store.open('a');
    store.setSlider('exposure', 1);
    store.setShowOriginal(true);
    expect(store.maskedAdjusts).toEqual([]);
    store.setSlider('exposure', 0.5);
    expect(store.showOriginal).toBe(false);
    const edits: [string, boolean][] = [];
    store.onEditsChanged = (id, has) => edits.push([id, has]);
    expect(await store.saveCopy()).toBe('/lib/a_edited_1.jpg');
    expect(store.stack).toEqual({ ops: [] });
    expect(store.saveCopyProgress.active).toBe(false);
    expect(edits).toEqual([['a', false]]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(commands.calls.filter((call) => call[0] === 'set')).toEqual([]);
  });

  it('copies adjustments across photos and clears the copy when there is none', async () => {
    await store.open('a');
    store.setSlider('contrast', 0.4);
    store.copyAdjustments();
    await store.open('b');
    store.pasteAdjustments();
    expect(store.adjust.contrast).toBe(0.4);
    await store.open('c');
    store.copyAdjustments();
    expect(store.hasClipboard).toBe(false);
  });
});

import { lapSeconds, maskContours } from './contours';

describe('subject contours', () => {
  const block = (size: number, side: number, at = 2): { width: number; height: number; weights: Uint8Array } => {
    const weights = new Uint8Array(size * size);
    for (let y = at; y < at + side; y++) for (let x = at; x < at + side; x++) weights[y * size + x] = 200;
    return { width: size, height: size, weights };
  };

  it('drops a 4 × 4 speck and keeps a 5 × 5 block as one octagon', () => {
    expect(maskContours(block(10, 4))).toEqual([]);
    const [contour, ...rest] = maskContours(block(10, 5));
    expect(rest).toEqual([]);
    expect(contour).toHaveLength(8);
  });

  it('outlines a mask that is inside everywhere along its border', () => {
    const all = { width: 8, height: 8, weights: new Uint8Array(64).fill(255) };
    const contours = maskContours(all);
    expect(contours).toHaveLength(1);
    for (const point of contours[0]) expect(point.u === 0 || point.u === 1 || point.v === 0 || point.v === 1).toBe(true);
  });

  it('laps a short outline in 2.4 s and a long one in at most 8 s', () => {
    expect(lapSeconds(100)).toBe(2.4);
    expect(lapSeconds(100000)).toBe(8);
  });
});

import { SubjectStore } from './subject-store.svelte';

describe('subject model download', () => {
  it('keeps the code of a failed download, and reads the status again after one that succeeded', async () => {
    let installed = false;
    const download = vi.fn(async (): Promise<unknown> => Promise.reject({ code: 'checksum', file: 'm.onnx', message: 'digest' }));
    const store = new SubjectStore({
      status: async () => ({ backend: 'onnx', models: [], will_segment: installed }),
      download,
      cancel: async () => null
    });
    await store.refresh();
    expect(store.needsSetup).toBe(true);
    expect(await store.install()).toBe(false);
    expect(store.download.lastError?.code).toBe('checksum');
    download.mockImplementationOnce(async () => ((installed = true), null));
    expect(await store.install()).toBe(true);
    await vi.waitFor(() => expect(store.canDetect).toBe(true));
    expect(store.download.lastError).toBeNull();
  });
});
