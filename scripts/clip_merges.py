#!/usr/bin/env python3
"""Writes the part of CLIP's byte-pair merges file that its tokenizer uses: the header line and
the first 49152 - 256 - 2 merges (the vocabulary holds 49,408 tokens: 512 byte tokens, these
merges and the two marks), as plain text for the program to carry.

usage: clip_merges.py MERGES.txt.gz OUT
"""
import gzip
import pathlib
import sys

KEPT_MERGES = 49152 - 256 - 2


def main():
    source, out = sys.argv[1:]
    lines = gzip.decompress(pathlib.Path(source).read_bytes()).decode("utf-8").split("\n")
    text = "\n".join(lines[:1 + KEPT_MERGES]) + "\n"
    target = pathlib.Path(out)
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
