import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { PipelineInfo } from './people-types';
import { emptyOffer, stillMissing } from './setup-logic';
import { PeopleSetupPreference, SETUP_OPT_OUT_KEY } from './setup-preference.svelte';

function info(present: boolean[]): PipelineInfo {
  const names = ['scrfd_10g_bnkps.onnx', 'glintr100.onnx', 'libonnxruntime.so.1'];
  return {
    backend: 'onnx',
    models_dir: '/models',
    models: present.map((p, i) => ({ filename: names[i], present: p, published: p })),
    will_detect_faces: present.every(Boolean)
  };
}

describe('the face models setup', () => {
  const stored = new Map<string, string>();
  beforeEach(() => {
    stored.clear();
    vi.stubGlobal('localStorage', { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => stored.set(k, v) });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['unknown information', null, false, 'scan'],
    ['every file present', info([true, true, true]), true, 'scan'],
    ['a file missing', info([true, false, true]), false, 'setup'],
    ['a file missing after the user declined', info([true, false, true]), true, 'unavailable']
  ] as const)('offers for %s', (_, pipeline, optedOut, offer) => {
    expect(emptyOffer(pipeline, optedOut)).toBe(offer);
  });

  it('names the missing model only when the other one is there', () => {
    expect(stillMissing(info([false, false, false]))).toEqual([]);
    expect(stillMissing(info([true, false, false]))).toEqual(['glintr100.onnx']);
    expect(stillMissing(info([true, true, false]))).toEqual([]);
  });

  it('keeps the refusal across sessions until reconsidered', () => {
    stored.set(SETUP_OPT_OUT_KEY, 'yes');
    expect(new PeopleSetupPreference().optedOut).toBe(false);
    new PeopleSetupPreference().optOut();
    expect(stored.get(SETUP_OPT_OUT_KEY)).toBe('1');
    const again = new PeopleSetupPreference();
    expect(again.optedOut).toBe(true);
    again.reset();
    expect(new PeopleSetupPreference().optedOut).toBe(false);
  });
});
