import { describe, expect, it } from 'vitest';

import { downloadFailureKey } from '$lib/downloads/model-download.svelte';
import { canStartIndex, indexDetail, installControl, SCENE_MODEL_BYTES } from './ml-section-logic';
import { modelFileBytes } from './model-table';

const idle = { running: false, lastError: null };
const running = { running: true, lastError: null };
const failed = { running: false, lastError: 'disk full' };

describe('the index row of the Live Text and Scenes sections', () => {
  it.each([
    ['a running scan shows its progress, even with the lease elsewhere', running, 'Studio', 4, 0, { kind: 'progress' }],
    ['the lease elsewhere names that computer over a failure', failed, 'Studio', 4, 0, { kind: 'runningOn', device: 'Studio' }],
    ['a failed scan shows why', failed, null, 4, 0, { kind: 'failed', message: 'disk full' }],
    ['nothing waiting after some indexing', idle, null, 0, 7, { kind: 'allDone' }],
    ['an empty library keeps the description', idle, null, 0, 0, { kind: 'description' }],
    ['photos waiting', idle, null, 4, 7, { kind: 'description' }]
  ] as const)('%s', (_name, scan, heldBy, pending, finished, shown) => {
    expect(indexDetail(scan, heldBy, pending, finished)).toEqual(shown);
  });

  it.each([
    ['ready with photos waiting', true, 3, idle, null, true],
    ['nothing waiting', true, 0, idle, null, false],
    ['models missing', false, 3, idle, null, false],
    ['a scan running', true, 3, running, null, false],
    ['another computer holds the lease', true, 3, idle, 'Studio', false],
    ['after a failed scan', true, 3, failed, null, true]
  ] as const)('Index library with %s: enabled %s', (_name, ready, pending, scan, heldBy, enabled) => {
    expect(canStartIndex(ready, pending, scan, heldBy)).toBe(enabled);
  });
});

describe('a model row', () => {
  it('shows installed over a running download, and the running download only for its own model', () => {
    expect([installControl(true, true), installControl(false, true), installControl(false, false)]).toEqual([
      'installed',
      'downloading',
      'button'
    ]);
  });

  it('shows an alert for the failures the user can act on, none for a cancelled download', () => {
    const failure = (code: 'network' | 'checksum' | 'disk' | 'cancelled') => downloadFailureKey({ code, file: '', message: '' });
    expect([failure('network'), failure('disk'), failure('cancelled'), downloadFailureKey(null)]).toEqual([
      'people.setup.download.error.network',
      'people.setup.download.error.disk',
      null,
      null
    ]);
  });
});

describe('the download sizes', () => {
  it("come from the program's table of model files: the scene model is both its encoders", () => {
    expect(SCENE_MODEL_BYTES).toBe(89_117_001 + 64_504_507);
    const table = '# a.onnx\t/x\t1\nfile\tpath\tsize\na.onnx\t/a/a.onnx\t42\t-\tplaceholder\t-\n';
    expect(modelFileBytes('a.onnx', table)).toBe(42);
    expect(() => modelFileBytes('b.onnx', table)).toThrow('the model file table has no row for b.onnx');
  });
});
