#!/usr/bin/env python3
"""Writes the program's table of downloadable files (C++ initialisers) from mlrt/model_files.tsv.

usage: model_files_source.py TABLE OUT [FILE=PATH ...]

Each FILE=PATH names a built-in file whose row must carry that file's digest; a mismatch fails
the build, so a replaced file cannot ship with the old digest.
"""
import hashlib
import pathlib
import sys

import model_files

STATES = {"published": "Published", "placeholder": "Placeholder", "stand-in": "StandIn"}


def main():
    table, out, *checks = sys.argv[1:]
    rows = model_files.read(table)
    by_file = {row["file"]: row for row in rows}
    for check in checks:
        name, path = check.split("=", 1)
        digest = hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()
        if name not in by_file or by_file[name]["sha256"] != digest:
            sys.exit(f"{table}: the row of {name} must carry {path}'s digest {digest}")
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
