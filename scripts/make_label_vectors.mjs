#!/usr/bin/env node
// Computes the scene labels' built-in vectors (core/tags/data/label-embeddings.bin) from the
// labels' prompts with the text encoder that pairs with the scene model, and marks them in
// mlrt/model_files.tsv as the real vectors (their digest is their version: a change re-tags).
//
// usage: make_label_vectors.mjs --encoder TEXT_ENCODER.onnx --merges bpe_simple_vocab_16e6.txt[.gz]
//                               [--root REPO] [--onnxruntime PATH_TO_onnxruntime-node]
//
// The encoder is an ONNX export of the CLIP ViT-B/32 text model (inputs input_ids and, when it has
// one, attention_mask, int64 [1, 77]; output text_embeds, else its first output, [1, 512]); the
// merges file is CLIP's byte-level BPE vocabulary. Each vector is normalised to unit length. The
// runtime is the onnxruntime-node package the build installs (build/onnxruntime), run here only.
import { createHash } from 'node:crypto';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

const DIM = 512;
const CONTEXT = 77;

// CLIP's reversible map from bytes to printable characters.
function byteCharacters() {
  const bytes = [];
  for (let b = 33; b <= 126; b++) bytes.push(b);
  for (let b = 161; b <= 172; b++) bytes.push(b);
  for (let b = 174; b <= 255; b++) bytes.push(b);
  const chars = bytes.slice();
  let extra = 0;
  for (let b = 0; b < 256; b++) {
    if (!bytes.includes(b)) {
      bytes.push(b);
      chars.push(256 + extra++);
    }
  }
  const map = new Map();
  bytes.forEach((b, i) => map.set(b, String.fromCodePoint(chars[i])));
  return map;
}

/** The tokenizer of a merges text: prompt -> token ids, start and end marks included. */
export function clipTokenizer(mergesText) {
  const lines = mergesText.split('\n');
  const merges = lines.slice(lines[0].startsWith('#') ? 1 : 0).filter((line) => line.trim() !== '');
  // CLIP keeps the first 48,894 merges of its file (49,152 tokens less the bytes and the marks).
  const kept = merges.slice(0, 49152 - 256 - 2).map((line) => line.split(' '));
  const byteMap = byteCharacters();
  const base = [...byteMap.values()];
  const vocabulary = [...base, ...base.map((c) => c + '</w>'), ...kept.map((pair) => pair.join(''))];
  vocabulary.push('<|startoftext|>', '<|endoftext|>');
  const ids = new Map(vocabulary.map((token, index) => [token, index]));
  const ranks = new Map(kept.map((pair, rank) => [pair.join(' '), rank]));
  const encoder = new TextEncoder();

  const bpe = (word) => {
    let parts = [...word];
    parts[parts.length - 1] += '</w>';
    for (;;) {
      let best = null;
      for (let i = 0; i + 1 < parts.length; i++) {
        const rank = ranks.get(parts[i] + ' ' + parts[i + 1]);
        if (rank !== undefined && (best === null || rank < best.rank)) best = { rank, i };
      }
      if (best === null) return parts;
      const first = parts[best.i];
      const second = parts[best.i + 1];
      const merged = [];
      for (let i = 0; i < parts.length; i++) {
        if (i + 1 < parts.length && parts[i] === first && parts[i + 1] === second) {
          merged.push(first + second);
          i++;
        } else {
          merged.push(parts[i]);
        }
      }
      parts = merged;
    }
  };

  return (prompt) => {
    const text = prompt.replace(/\s+/g, ' ').trim().toLowerCase();
    const words = text.match(/'s|'t|'re|'ve|'m|'ll|'d|\p{L}+|\p{N}|[^\s\p{L}\p{N}]+/gu) ?? [];
    const tokens = [ids.get('<|startoftext|>')];
    for (const word of words) {
      const mapped = [...encoder.encode(word)].map((b) => byteMap.get(b)).join('');
      for (const piece of bpe(mapped)) tokens.push(ids.get(piece));
    }
    tokens.push(ids.get('<|endoftext|>'));
    if (tokens.length > CONTEXT) throw new Error(`the prompt "${prompt}" is longer than ${CONTEXT} tokens`);
    return tokens;
  };
}

/** The prompts of a vocabulary file, in file order (comments, blank lines and the header skipped). */
export function vocabularyPrompts(text) {
  const prompts = [];
  let header = false;
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '');
    if (line.startsWith('#') || line.trim() === '') continue;
    if (!header) {
      header = true;
      continue;
    }
    prompts.push(line.split('\t')[1]);
  }
  return prompts;
}

/** The label file: "LTLE", version 1, dim, count, the vocabulary's SHA-256, the rows. */
export function labelFile(vocabularyBytes, rows) {
  const out = Buffer.alloc(48 + 4 * DIM * rows.length);
  out.write('LTLE', 0, 'ascii');
  out.writeUInt32LE(1, 4);
  out.writeUInt32LE(DIM, 8);
  out.writeUInt32LE(rows.length, 12);
  createHash('sha256').update(vocabularyBytes).digest().copy(out, 16);
  rows.forEach((row, r) => row.forEach((value, i) => out.writeFloatLE(value, 48 + 4 * (r * DIM + i))));
  return out;
}

/** The table with the vectors' row carrying the new digest, marked published. */
export function tableWithVectors(table, digest) {
  return table
    .split('\n')
    .map((line) => {
      const cells = line.split('\t');
      if (cells[0] !== 'label-embeddings.bin') return line;
      cells[3] = digest;
      cells[4] = 'published';
      return cells.join('\t');
    })
    .join('\n');
}

function writeInPlace(path, bytes) {
  writeFileSync(path + '.tmp', bytes);
  renameSync(path + '.tmp', path);
}

async function main(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  if (!options.encoder || !options.merges) {
    console.error('usage: make_label_vectors.mjs --encoder MODEL.onnx --merges MERGES[.gz] [--root DIR] [--onnxruntime DIR]');
    return 2;
  }
  const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..');
  const root = resolve(options.root ?? repo);
  const runtime = resolve(options.onnxruntime ?? join(repo, 'build/onnxruntime/node_modules/onnxruntime-node'));
  const ort = createRequire(import.meta.url)(runtime);
  const mergesBytes = readFileSync(options.merges);
  const tokenize = clipTokenizer((options.merges.endsWith('.gz') ? gunzipSync(mergesBytes) : mergesBytes).toString('utf8'));
  const vocabularyPath = join(root, 'core/tags/data/vocabulary.tsv');
  const vocabularyBytes = readFileSync(vocabularyPath);
  const session = await ort.InferenceSession.create(options.encoder);
  const output = session.outputNames.includes('text_embeds') ? 'text_embeds' : session.outputNames[0];
  const rows = [];
  for (const prompt of vocabularyPrompts(vocabularyBytes.toString('utf8'))) {
    const tokens = tokenize(prompt);
    const ids = new BigInt64Array(CONTEXT);
    const mask = new BigInt64Array(CONTEXT);
    tokens.forEach((token, i) => ((ids[i] = BigInt(token)), (mask[i] = 1n)));
    const feeds = { input_ids: new ort.Tensor('int64', ids, [1, CONTEXT]) };
    if (session.inputNames.includes('attention_mask')) feeds.attention_mask = new ort.Tensor('int64', mask, [1, CONTEXT]);
    const result = (await session.run(feeds))[output];
    if (result.data.length !== DIM) throw new Error(`output ${output} has ${result.data.length} values, expected ${DIM}`);
    const length = Math.hypot(...result.data);
    if (!(length > 0)) throw new Error(`the vector of "${prompt}" has no length`);
    rows.push([...result.data].map((value) => value / length));
  }
  const file = labelFile(vocabularyBytes, rows);
  writeInPlace(join(root, 'core/tags/data/label-embeddings.bin'), file);
  const tablePath = join(root, 'mlrt/model_files.tsv');
  const digest = createHash('sha256').update(file).digest('hex');
  writeInPlace(tablePath, tableWithVectors(readFileSync(tablePath, 'utf8'), digest));
  console.log(`wrote ${rows.length} label vectors (${digest})`);
  return 0;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
