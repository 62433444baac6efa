#!/usr/bin/env python3
"""Writes the program's table of downloadable files (C++ initialisers) from mlrt/model_files.tsv.

usage: model_files_source.py TABLE OUT
"""
import pathlib
import sys

import model_files

STATES = {"published": "Published", "placeholder": "Placeholder"}


def main():
    table, out = sys.argv[1:]
    rows = model_files.read(table)
    lines = [f"// Generated from {table} by scripts/model_files_source.py; do not edit."]
    for row in rows:
        lines.append('{"%s", "%s", %d, "%s", ModelFileState::%s},' % (
            row["file"], row["path"] or "", row["size"], row["sha256"] or "", STATES[row["state"]]))
    text = "\n".join(lines) + "\n"
    target = pathlib.Path(out)
    target.parent.mkdir(parents=True, exist_ok=True)
    if not target.exists() or target.read_text() != text:
        target.write_text(text)


if __name__ == "__main__":
    main()
