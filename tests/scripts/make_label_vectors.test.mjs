// The label vectors script with a generated stand-in text encoder (scripts/make_test_models.py)
// and a small merges file: the tokens of a prompt, and the file it writes in the label-file
// layout with the table's row marked as the real vectors.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';

import { clipTokenizer } from '../../scripts/make_label_vectors.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const build = process.env.QUILLORY_BUILD_DIR ?? join(repo, 'build');
const MERGES = '#version: 0.2\nd o\ndo g</w>\n';
// 256 byte tokens, 256 with the word end, the two merges, then the start and end marks.
const [DO_G, START, END] = [513, 514, 515];
const A_END = 256 + ('a'.charCodeAt(0) - 33);

test('a prompt becomes its byte-pair tokens between the start and end marks', () => {
  const tokenize = clipTokenizer(MERGES);
  assert.deepEqual(tokenize('A  Dog'), [START, A_END, DO_G, END]);
    // "'s" is a word of its own: its quote without the word end, then "s" with it.
  assert.deepEqual(tokenize("a dog's"), [START, A_END, DO_G, "'".charCodeAt(0) - 33, 256 + ('s'.charCodeAt(0) - 33), END]);
});

test('the vectors of the prompts are written in the label-file layout and marked in the table', () => {
  const root = mkdtempSync(join(tmpdir(), 'quillory-label-vectors-'));
  try {
    mkdirSync(join(root, 'core/tags/data'), { recursive: true });
    mkdirSync(join(root, 'mlrt'));
    const vocabulary = 'id\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh\n# a comment\ndog\ta dog\tDog\tHund\tChien\tCane\tKutya\tСобака\t犬\t狗\ncat\ta cat\tCat\tKatze\tChat\tGatto\tMacska\tКошка\t猫\t猫\n';
    writeFileSync(join(root, 'core/tags/data/vocabulary.tsv'), vocabulary);
    const table = 'file\tpath\tsize\tsha256\tstate\tupstream\nlabel-embeddings.bin\t-\t436272\t' + '0'.repeat(64) + '\tstand-in\t-\n';
    writeFileSync(join(root, 'mlrt/model_files.tsv'), table);
    writeFileSync(join(root, 'merges.txt'), MERGES);
    execFileSync(process.execPath, [
      join(repo, 'scripts/make_label_vectors.mjs'),
      '--encoder', join(build, 'test-models/text_encoder.onnx'),
      '--merges', join(root, 'merges.txt'),
      '--root', root,
      '--onnxruntime', join(build, 'onnxruntime/node_modules/onnxruntime-node')
    ]);
    const file = readFileSync(join(root, 'core/tags/data/label-embeddings.bin'));
    assert.equal(file.toString('ascii', 0, 4), 'LTLE');
    assert.deepEqual([file.readUInt32LE(4), file.readUInt32LE(8), file.readUInt32LE(12)], [1, 512, 2]);
    assert.deepEqual(file.subarray(16, 48), createHash('sha256').update(vocabulary).digest());
    assert.equal(file.length, 48 + 4 * 512 * 2);
    // The stand-in encoder: the token ids times W[i][j] = (i * 512 + j) % 7 - 3, then unit length.
    const tokenize = clipTokenizer(MERGES);
    ['a dog', 'a cat'].forEach((prompt, row) => {
      const ids = tokenize(prompt);
      const raw = Array.from({ length: 512 }, (_, j) => ids.reduce((sum, id, i) => sum + id * (((i * 512 + j) % 7) - 3), 0));
      const length = Math.hypot(...raw);
      for (const j of [0, 1, 511]) {
        assert.ok(Math.abs(file.readFloatLE(48 + 4 * (row * 512 + j)) - raw[j] / length) < 1e-6, `${prompt} ${j}`);
      }
    });
    const digest = createHash('sha256').update(file).digest('hex');
    assert.equal(readFileSync(join(root, 'mlrt/model_files.tsv'), 'utf8').split('\n')[1],
      `label-embeddings.bin\t-\t436272\t${digest}\tpublished\t-`);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
