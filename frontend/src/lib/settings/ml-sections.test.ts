import { describe, expect, it } from 'vitest';

import { downloadFailureText, type DownloadFailure } from '$lib/downloads/model-download.svelte';
import {
  canStartIndex,
  engineBytes,
  indexDetail,
  installControl,
  otherNotPublished,
  PACKS,
  SCENE_FILES,
  SCENE_MODEL_BYTES
} from './ml-section-logic';
import { huggingFaceTree, modelFileBytes, modelTableRows, npmPackagePage } from './model-table';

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

  it("names what a failed download met, with the program's reason under it, and nothing for a cancelled one", () => {
    const t = (key: string, values?: Record<string, string | number>) => (values ? `${key} ${JSON.stringify(values)}` : key);
    const failure = (code: DownloadFailure['code'], httpStatus: number | null = null): DownloadFailure => ({
      code,
      file: 'glintr100.onnx',
      message: 'the reason',
      httpStatus
    });
    expect(downloadFailureText(failure('network'), t)).toEqual({ text: 'people.setup.download.error.network', detail: 'the reason' });
    // A mirror that answered 404 was reached: it lacks the file, which the connection advice would not mend.
    expect(downloadFailureText(failure('network', 404), t)).toEqual({
      text: 'people.setup.download.error.answered {"status":404,"file":"glintr100.onnx"}',
      detail: 'the reason'
    });
    expect(downloadFailureText(failure('disk'), t)?.text).toBe('people.setup.download.error.disk');
    expect([downloadFailureText(failure('cancelled'), t), downloadFailureText(null, t)]).toEqual([null, null]);
    // Other bytes on the server come back on every retry: the file is named, no retry is offered.
    expect(downloadFailureText(failure('checksum'), t)?.text).toBe('people.setup.download.error.checksum {"file":"glintr100.onnx"}');
  });

  it('says which server a failed download used: none set up, the saved one, or the variable\'s', () => {
    const t = (key: string, values?: Record<string, string | number>) => (values ? `${key} ${JSON.stringify(values)}` : key);
    const failure = (httpStatus: number | null): DownloadFailure => ({ code: 'network', file: 'a.onnx', message: 'why', httpStatus });
    const unset = { address: null, environment: null };
    const saved = { address: 'http://mirror:8000', environment: null };
    const variable = { address: 'http://mirror:8000', environment: 'http://other:9000' };
    expect(downloadFailureText(failure(null), t, unset)?.text).toBe('people.setup.download.error.noServer');
    expect(downloadFailureText(failure(null), t, saved)?.text).toBe('people.setup.download.error.network');
    expect(downloadFailureText(failure(404), t, saved)?.text).toBe('people.setup.download.error.answered {"status":404,"file":"a.onnx"}');
    expect(downloadFailureText(failure(404), t, variable)?.text).toBe(
      'people.setup.download.error.answeredEnvironment {"status":404,"file":"a.onnx","address":"http://other:9000"}'
    );
  });

  it('leaves to the section line the files with other bytes that no row stands for', () => {
    const files = ['ch_PP-OCRv5_det_mobile.onnx', 'latin_PP-OCRv5_rec_mobile.onnx', 'libonnxruntime.so.1'];
    expect(otherNotPublished(files, PACKS.map((pack) => pack.file))).toEqual(['ch_PP-OCRv5_det_mobile.onnx', 'libonnxruntime.so.1']);
    expect(otherNotPublished(undefined, SCENE_FILES)).toEqual([]);
  });
});

describe('the download sizes', () => {
  it("come from the program's table of model files: the scene model is both its encoders", () => {
    expect(SCENE_MODEL_BYTES).toBe(89_117_001 + 64_504_507);
    expect(PACKS.map((pack) => pack.bytes)).toEqual([7_904_513, 16_631_306, 8_074_092]);
    // The engine is the runtime's package, and for Live Text its text detector too.
    expect([engineBytes(false), engineBytes(false, false), engineBytes(true, false), engineBytes(true)]).toEqual([
      113_507_888,
      113_507_888 + 4_819_576,
      4_819_576,
      0
    ]);
    const rows = modelTableRows('# a.onnx\t/x\t1\nfile\tpath\tsize\na.onnx\t/a/a.onnx\t42\t-\tplaceholder\t-\n');
    expect(modelFileBytes('a.onnx', rows)).toBe(42);
    expect(() => modelFileBytes('b.onnx', rows)).toThrow('the model file table has no row for b.onnx');
  });
});

describe('the public sources of the manual set-up', () => {
  it('pin every Hugging Face file to a revision, and name pages a person can open', () => {
    const huggingFace = modelTableRows().filter((row) => row.upstream?.startsWith('https://huggingface.co/'));
    expect(huggingFace.map((row) => row.file)).toContain('glintr100.onnx');
    for (const row of huggingFace) expect(row.upstream).toMatch(/\/resolve\/[0-9a-f]{40}\//);
    expect(huggingFaceTree('https://huggingface.co/fal/AuraFace-v1/resolve/af6d057c/glintr100.onnx')).toBe(
      'https://huggingface.co/fal/AuraFace-v1/tree/af6d057c'
    );
    expect(npmPackagePage('npm:onnxruntime-node@1.30.0')).toBe('https://www.npmjs.com/package/onnxruntime-node/v/1.30.0');
    expect(npmPackagePage('https://elsewhere')).toBeNull();
  });
});
