#!/usr/bin/env python3
"""Lays out a model mirror: a folder with every published model file at its model-server path,
each verified against the digest of mlrt/model_files.tsv, optionally served over HTTP.

usage: model_mirror.py OUT_DIR [--from DIR] [--basemap PATH] [--table TSV]
                       [--serve PORT] [--bind ADDRESS]

Each file is taken from DIR when a file of its name is there, else fetched from its public
upstream address (the table's last column; the runtime package through `npm pack`). A file whose bytes do not match the table's digest is
refused and left out. Files already in place with the right digest are kept. The world basemap is
published from PATH (default build/basemap/world-basemap.sqlite) when that file exists and the
table carries its digest. Point QUILLORY_MODELS_URL at the served address, e.g.
http://mirror-host:8000, on the computers that should download from the mirror.
"""
import argparse
import functools
import hashlib
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

import model_files

BASEMAP_FILE = "world-basemap.sqlite"
CHUNK = 1 << 20
USER_AGENT = "Quillory-model-mirror/1"
REPO = pathlib.Path(__file__).resolve().parent.parent


class Refused(Exception):
    pass


def _receive(source, part, expected):
    """Copies the stream into the .part file, hashing as it goes; the digest decides."""
    digest = hashlib.sha256()
    with open(part, "wb") as out:
        while True:
            block = source.read(CHUNK)
            if not block:
                break
            digest.update(block)
            out.write(block)
    got = digest.hexdigest()
    if got != expected:
        raise Refused(f"does not match the published digest (expected {expected}, got {got})")


def _open_upstream(url):
    if urllib.parse.urlsplit(url).scheme not in ("http", "https"):
        raise Refused(f"upstream {url} is not an http or https address")
    request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT})
    try:
        return urllib.request.urlopen(request, timeout=60)
    except urllib.error.HTTPError as error:
        raise Refused(f"{url} responded {error.code} {error.reason}") from None
    except (urllib.error.URLError, OSError) as error:
        raise Refused(f"could not reach {url}: {getattr(error, 'reason', error)}") from None


def _file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as source:
        for block in iter(lambda: source.read(CHUNK), b""):
            digest.update(block)
    return digest.hexdigest()


def _npm_pack(spec, folder):
    """The package tarball as the npm client packs it from its registry, into folder."""
    try:
        packed = subprocess.run(["npm", "pack", "--silent", "--pack-destination", str(folder), spec],
                                capture_output=True, text=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as error:
        raise Refused(f"could not run npm pack {spec}: {error}") from None
    names = packed.stdout.split()
    if packed.returncode != 0 or not names:
        raise Refused(f"npm pack {spec} failed: {packed.stderr.strip() or packed.returncode}")
    return pathlib.Path(folder) / names[-1]


def publish(row, target, local):
    """Puts one file at target, verified; answers how ("kept", "copied", "fetched")."""
    if target.is_file() and _file_digest(target) == row["sha256"]:
        return "kept"
    target.parent.mkdir(parents=True, exist_ok=True)
    part = target.with_name(target.name + ".part")
    try:
        if local is not None:
            with open(local, "rb") as source:
                _receive(source, part, row["sha256"])
            how = "copied"
        elif row["upstream"].startswith("npm:"):
            with tempfile.TemporaryDirectory() as folder:
                with open(_npm_pack(row["upstream"][len("npm:"):], folder), "rb") as source:
                    _receive(source, part, row["sha256"])
            how = "fetched"
        else:
            with _open_upstream(row["upstream"]) as response:
                _receive(response, part, row["sha256"])
            how = "fetched"
        os.replace(part, target)
        return how
    finally:
        if part.exists():
            part.unlink()


def lay_out(out, rows, local_dir=None, basemap=None, report=print):
    """Publishes every servable row; answers the number of files refused or missing."""
    failures = 0
    for row in rows:
        if row["path"] is None:
            continue  # inside another file (the runtime library) or built in (the label vectors)
        name = row["file"]
        if row["state"] != "published":
            if name == BASEMAP_FILE and basemap is not None and basemap.is_file():
                report(f"{name}: the table has no digest for it yet, so it is not published")
            else:
                report(f"{name}: not published upstream, skipped")
            continue
        local = None
        if local_dir is not None and (local_dir / name).is_file():
            local = local_dir / name
        elif name == BASEMAP_FILE:
            if basemap is None or not basemap.is_file():
                report(f"{name}: no basemap at {basemap}, skipped")
                continue
            local = basemap
        elif row["upstream"] is None:
            report(f"{name}: no upstream address and not in the given folder")
            failures += 1
            continue
        target = out / row["path"].lstrip("/")
        try:
            report(f"{name}: {publish(row, target, local)}")
        except (Refused, OSError) as error:
            report(f"{name}: refused: {error}")
            failures += 1
    return failures


def serve(out, bind, port):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(out))
    with http.server.ThreadingHTTPServer((bind, port), handler) as server:
        host, bound = server.server_address[:2]
        print(f"serving {out} at http://{host}:{bound}", flush=True)
        server.serve_forever()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--from", dest="local", type=pathlib.Path, help="a folder of model files by name")
    parser.add_argument("--basemap", type=pathlib.Path, default=REPO / "build" / "basemap" / BASEMAP_FILE)
    parser.add_argument("--table", type=pathlib.Path, default=model_files.DEFAULT_TABLE)
    parser.add_argument("--serve", type=int, metavar="PORT", help="serve the folder on this port (0: any free one)")
    parser.add_argument("--bind", default="127.0.0.1", help="the address to serve on (default 127.0.0.1)")
    args = parser.parse_args(argv)
    rows = model_files.read(args.table)
    failures = lay_out(args.out, rows, args.local, args.basemap)
    if failures:
        print(f"{failures} file(s) refused or missing", file=sys.stderr)
    if args.serve is not None:
        serve(args.out, args.bind, args.serve)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
