#!/usr/bin/env python3
"""Writes core/tags/data/label-embeddings.bin from core/tags/data/vocabulary.tsv.

The vectors should come from the text encoder paired with the scene model, run on each label's
prompt. That encoder cannot be obtained on this build machine, so this writes stand-in vectors:
one deterministic unit vector per label, drawn from the SHA-256 stream of its prompt. The file's
layout (magic, version, dim, count, the vocabulary's digest, the rows) is the real one, so the
real vectors replace these by rewriting the file and nothing else.
"""
import hashlib
import math
import pathlib
import struct
import sys

DIM = 512


def rows(vocabulary: bytes):
    header_seen = False
    for line in vocabulary.decode("utf-8").split("\n"):
        line = line.rstrip("\r")
        if line.startswith("#") or not line.strip():
            continue
        if not header_seen:
            header_seen = True
            continue
        yield line.split("\t")[1]


def vector(prompt: str):
    values = []
    counter = 0
    while len(values) < DIM:
        block = hashlib.sha256(f"{prompt}\0{counter}".encode("utf-8")).digest()
        counter += 1
        for i in range(0, len(block), 4):
            (word,) = struct.unpack("<I", block[i:i + 4])
            values.append(word / 2**32 * 2.0 - 1.0)
    values = values[:DIM]
    length = math.sqrt(sum(v * v for v in values))
    return [v / length for v in values]


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    data = root / "core" / "tags" / "data"
    vocabulary = (data / "vocabulary.tsv").read_bytes()
    prompts = list(rows(vocabulary))
    out = bytearray(b"LTLE")
    out += struct.pack("<III", 1, DIM, len(prompts))
    out += hashlib.sha256(vocabulary).digest()
    for prompt in prompts:
        out += struct.pack(f"<{DIM}f", *vector(prompt))
    (data / "label-embeddings.bin").write_bytes(bytes(out))


if __name__ == "__main__":
    main()
