#!/usr/bin/env python3
"""Lays out a model mirror: a folder with every published model file at its model-server path,
each verified against the digest of mlrt/model_files.tsv, optionally served over HTTP.

usage: model_mirror.py OUT_DIR [--from DIR] [--basemap PATH] [--table TSV]
                       [--serve PORT] [--bind ADDRESS]

Each file is taken from DIR when a file of its name is there, else fetched from its public
upstream address (the table's last column; the runtime package through `npm pack`). A file whose bytes do not match the table's digest is
refused and left out, and a file of its name already in place that does not match is taken away
(a link in its place too). Files already in place with the right digest are kept. Files are
written under a new ".part" name of their own and moved into place; no folder or file of the
mirror is reached through a link. The world basemap is
published from PATH (default build/basemap/world-basemap.sqlite) when that file exists and the
table carries its digest. The folder is served file by file: regular files only, never through
a link, no folder listings, and a connection idle for IDLE_SECONDS is closed. Point
QUILLORY_MODELS_URL at the served address, e.g. http://mirror-host:8000, on the computers that
should download from the mirror.
"""
import argparse
import hashlib
import http.server
import os
import pathlib
import shutil
import stat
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
IDLE_SECONDS = 30
_FOLDER = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC
REPO = pathlib.Path(__file__).resolve().parent.parent


class Refused(Exception):
    pass


def _receive(source, part, expected):
    """Copies the stream into the open .part file, hashing as it goes; the digest decides."""
    digest = hashlib.sha256()
    while True:
        block = source.read(CHUNK)
        if not block:
            break
        digest.update(block)
        part.write(block)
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


def _file_digest(source):
    digest = hashlib.sha256()
    for block in iter(lambda: source.read(CHUNK), b""):
        digest.update(block)
    return digest.hexdigest()


def _folder(out, parts):
    """A descriptor of the folder out/parts, each one made when missing; a link among them is
    refused, so that nothing is written outside the mirror."""
    out.mkdir(parents=True, exist_ok=True)
    folder = os.open(out, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        for part in parts:
            try:
                os.mkdir(part, 0o755, dir_fd=folder)
            except FileExistsError:
                pass
            try:
                inner = os.open(part, _FOLDER, dir_fd=folder)
            except OSError:
                raise Refused(f"{part} in the mirror is a link or not a folder") from None
            os.close(folder)
            folder = inner
    except BaseException:
        os.close(folder)
        raise
    return folder


def _in_place(folder, name, expected):
    """True when a regular file of the right bytes is in place. Anything else of that name (other
    bytes, a link, a pipe) is taken away, so that nothing wrong stays served when its source is
    refused."""
    try:
        facts = os.stat(name, dir_fd=folder, follow_symlinks=False)
    except FileNotFoundError:
        return False
    if stat.S_ISREG(facts.st_mode):
        with os.fdopen(os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=folder), "rb") as source:
            if _file_digest(source) == expected:
                return True
    if stat.S_ISDIR(facts.st_mode):
        raise Refused(f"a folder is in the place of {name}")
    os.unlink(name, dir_fd=folder)
    return False


def _new_part(folder, name):
    """The name.part file, made new: a stale one, or a link planted by that name, is removed (the
    link itself, never what it leads to) and the file created only if nobody made one since."""
    part = name + ".part"
    try:
        os.unlink(part, dir_fd=folder)
    except FileNotFoundError:
        pass
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    return part, os.fdopen(os.open(part, flags, 0o644, dir_fd=folder), "wb")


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


def publish(row, out, local):
    """Puts one file at its path under out, verified; answers how ("kept", "copied", "fetched")."""
    relative = pathlib.PurePosixPath(row["path"].lstrip("/"))
    folder = _folder(out, relative.parts[:-1])
    try:
        if _in_place(folder, relative.name, row["sha256"]):
            return "kept"
        name, part = _new_part(folder, relative.name)
        try:
            with part:
                if local is not None:
                    with open(local, "rb") as source:
                        _receive(source, part, row["sha256"])
                    how = "copied"
                elif row["upstream"].startswith("npm:"):
                    with tempfile.TemporaryDirectory() as packed:
                        with open(_npm_pack(row["upstream"][len("npm:"):], packed), "rb") as source:
                            _receive(source, part, row["sha256"])
                    how = "fetched"
                else:
                    with _open_upstream(row["upstream"]) as response:
                        _receive(response, part, row["sha256"])
                    how = "fetched"
            os.replace(name, relative.name, src_dir_fd=folder, dst_dir_fd=folder)
            name = None
            return how
        finally:
            if name is not None:
                try:
                    os.unlink(name, dir_fd=folder)
                except FileNotFoundError:
                    pass
    finally:
        os.close(folder)


def _given_by_digest(local_dir, rows):
    """The folder's regular files that have a published file's size, by their SHA-256 digest: a
    file kept under its published name (vision_model_quantized.onnx) is found as the table's file
    its digest names. Links are not followed; files of other sizes are not read."""
    sizes = {row["size"] for row in rows if row["state"] == "published"}
    found = {}
    for entry in sorted(os.scandir(local_dir), key=lambda e: e.name):
        if not entry.is_file(follow_symlinks=False) or entry.stat(follow_symlinks=False).st_size not in sizes:
            continue
        with os.fdopen(os.open(entry.path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NONBLOCK), "rb") as source:
            found.setdefault(_file_digest(source), pathlib.Path(entry.path))
    return found


def lay_out(out, rows, local_dir=None, basemap=None, report=print):
    """Publishes every servable row; answers the number of files refused or missing."""
    failures = 0
    given = _given_by_digest(local_dir, rows) if local_dir is not None else {}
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
        elif row["sha256"] in given:
            local = given[row["sha256"]]
        elif name == BASEMAP_FILE:
            if basemap is None or not basemap.is_file():
                report(f"{name}: no basemap at {basemap}, skipped")
                continue
            local = basemap
        elif row["upstream"] is None:
            report(f"{name}: no upstream address and not in the given folder")
            failures += 1
            continue
        try:
            report(f"{name}: {publish(row, out, local)}")
        except (Refused, OSError) as error:
            report(f"{name}: refused: {error}")
            failures += 1
    return failures


def _served_file(out, request_path):
    """The open regular file at the request's path under out, and its size; none for anything
    else: a folder (no listings), a link anywhere on the way, a pipe, "." or ".." pieces."""
    pieces = urllib.parse.unquote(urllib.parse.urlsplit(request_path).path).split("/")
    pieces = [piece for piece in pieces if piece]
    if not pieces or any(piece in (".", "..") or "\0" in piece for piece in pieces):
        return None
    try:
        folder = os.open(out, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        for piece in pieces[:-1]:
            inner = os.open(piece, _FOLDER, dir_fd=folder)
            os.close(folder)
            folder = inner
        served = os.open(pieces[-1], os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, dir_fd=folder)
    except OSError:
        return None
    finally:
        os.close(folder)
    facts = os.fstat(served)
    if not stat.S_ISREG(facts.st_mode):
        os.close(served)
        return None
    return os.fdopen(served, "rb"), facts.st_size


def serve(out, bind, port, idle_seconds=IDLE_SECONDS):
    class Handler(http.server.BaseHTTPRequestHandler):
        # Every read and write of a connection gives up after this long, so that idle clients
        # do not each hold a thread.
        timeout = idle_seconds

        def do_GET(self):
            self._answer(with_body=True)

        def do_HEAD(self):
            self._answer(with_body=False)

        def _answer(self, with_body):
            found = _served_file(out, self.path)
            if found is None:
                self.send_error(404)
                return
            source, size = found
            with source:
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(size))
                self.end_headers()
                if with_body:
                    shutil.copyfileobj(source, self.wfile, CHUNK)

    with http.server.ThreadingHTTPServer((bind, port), Handler) as server:
        host, bound = server.server_address[:2]
        print(f"serving {out} at http://{host}:{bound}", flush=True)
        server.serve_forever()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--from", dest="local", type=pathlib.Path,
                        help="a folder of model files, by the table's names or as published (found by digest)")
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
