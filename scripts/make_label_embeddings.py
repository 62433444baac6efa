#!/usr/bin/env python3
"""Writes the tests' stand-in label vectors, tests/core/tags/data/label-embeddings.bin, from
core/tags/data/vocabulary.tsv.

The program computes the labels' real vectors itself, from the scene model's text encoder. The
tests score against these stand-ins where they need the full set of labels without running a
text encoder: one deterministic unit vector per label, drawn from the SHA-256 stream of its
prompt, in the label file layout (magic, version, dim, count, the vocabulary's digest, the rows).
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
    vocabulary = (root / "core" / "tags" / "data" / "vocabulary.tsv").read_bytes()
    prompts = list(rows(vocabulary))
    out = bytearray(b"LTLE")
    out += struct.pack("<III", 1, DIM, len(prompts))
    out += hashlib.sha256(vocabulary).digest()
    for prompt in prompts:
        out += struct.pack(f"<{DIM}f", *vector(prompt))
    target = root / "tests" / "core" / "tags" / "data" / "label-embeddings.bin"
    tmp = target.with_name(target.name + ".tmp")
    tmp.write_bytes(bytes(out))
    tmp.replace(target)


if __name__ == "__main__":
    main()
