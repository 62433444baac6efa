import { describe, expect, it, vi } from 'vitest';

import type { OcrResult, OcrStatus } from '$lib/commands/ocr';
import { LiveTextStore, liveTextFailureText } from './live-text-store.svelte';

const found: OcrResult = { source_w: 10, source_h: 10, lines: [] };

function status(willRecognize: boolean): OcrStatus {
  return {
    backend: 'onnx',
    detector_installed: willRecognize,
    runtime_installed: willRecognize,
    packs: [],
    not_published: [],
    counts: { pending: 0, scanned: 0 },
    will_recognize: willRecognize
  };
}

function store(stored: OcrResult | null, canRecognize: boolean) {
  const commands = {
    assetTexts: vi.fn(async () => stored),
    recognize: vi.fn(async () => found),
    status: vi.fn(async () => status(canRecognize)),
    download: vi.fn(async () => null),
    scan: vi.fn(async () => null),
    cancelScan: vi.fn(async () => null)
  };
  return { live: new LiveTextStore(commands), commands };
}

describe('Live Text store', () => {
  it('reads a photo once, recognising it only when nothing is stored and recognition can run', async () => {
    const { live, commands } = store(null, true);
    expect(live.canShowFor('a')).toBe(true); // the status is not read yet
    await live.refresh();
    expect(await live.loadTexts('a')).toEqual(found);
    expect(await live.loadTexts('a')).toEqual(found);
    expect(commands.assetTexts).toHaveBeenCalledTimes(1);
    expect(commands.recognize).toHaveBeenCalledTimes(1);
    expect(live.isLoading('a')).toBe(false);
    live.clearViewerState();
    expect(live.textsFor('a')).toBeUndefined();
  });

  it('keeps null for a photo without text when recognition cannot run, and offers only stored text', async () => {
    const { live, commands } = store(null, false);
    await live.refresh();
    expect(await live.loadTexts('a')).toBeNull();
    expect(commands.recognize).not.toHaveBeenCalled();
    expect(live.canShowFor('a')).toBe(false);
    live.texts = { b: found };
    expect(live.canShowFor('b')).toBe(true);
  });

  it('caches nothing when reading fails', async () => {
    const { live, commands } = store(null, true);
    commands.assetTexts.mockRejectedValueOnce('database error: locked');
    await expect(live.loadTexts('a')).rejects.toBe('database error: locked');
    expect(live.textsFor('a')).toBeUndefined();
    expect(live.isLoading('a')).toBe(false);
  });

  it.each([
    ['Quillory could not load the ONNX Runtime library: missing', 'Quillory could not load the ONNX Runtime library: missing'],
    ['{"code":"ml_running_elsewhere","device":"Desk"}', 'viewer.liveText.runningElsewhere Desk'],
    ['text recognition failed: x', 'viewer.liveText.failed']
  ])('failure %s reads %s', (error, shown) => {
    const t = (key: string, values?: Record<string, string>) => (values ? `${key} ${values.device}` : key);
    expect(liveTextFailureText(error, t)).toBe(shown);
  });
});
