#!/usr/bin/env python3
"""Writes stand-in vectors to core/tags/data/label-embeddings.bin from core/tags/data/vocabulary.tsv.

The real vectors come from the text encoder paired with the scene model, run on each label's
prompt (scripts/make_label_vectors.mjs, where that encoder can be had). This writes stand-ins:
one deterministic unit vector per label, drawn from the SHA-256 stream of its prompt, in the real
file layout (magic, version, dim, count, the vocabulary's digest, the rows), and marks them as
stand-ins in mlrt/model_files.tsv, so tagging stays unavailable while they are built in.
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
    table = root / "mlrt" / "model_files.tsv"
    lines = table.read_text(encoding="utf-8").split("\n")
    for i, line in enumerate(lines):
        cells = line.split("\t")
        if cells[0] == "label-embeddings.bin":
            cells[3], cells[4] = hashlib.sha256(bytes(out)).hexdigest(), "stand-in"
            lines[i] = "\t".join(cells)
    table.write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
