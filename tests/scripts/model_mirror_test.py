"""The model mirror script against a fake upstream on a loopback port: right bytes, wrong bytes,
a missing file, files the user gives, the basemap, links planted in the mirror, and the folder
served back."""
import hashlib
import http.server
import io
import os
import pathlib
import socket
import sys
import tempfile
import threading
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))

import model_files  # noqa: E402
import model_mirror  # noqa: E402


def sha(data):
    return hashlib.sha256(data).hexdigest()


class Upstream:
    """Answers each path with its bytes, 404 elsewhere; keeps the paths asked for."""

    def __init__(self, files):
        self.files = files
        self.asked = []
        upstream = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                upstream.asked.append(self.path)
                body = upstream.files.get(self.path)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"not found"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def row(file, path, data, upstream=None, state="published"):
    return {"file": file, "path": path, "size": len(data), "sha256": sha(data) if state != "placeholder" else None,
            "state": state, "upstream": upstream}


class MirrorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.dir.name)
        self.out = self.root / "mirror"
        self.lines = []

    def tearDown(self):
        self.dir.cleanup()

    def lay_out(self, rows, **kwargs):
        return model_mirror.lay_out(self.out, rows, report=self.lines.append, **kwargs)

    def test_fetched_files_land_at_their_server_paths_and_bad_ones_are_refused(self):
        good, bad = b"detector bytes", b"not the embedder"
        upstream = Upstream({"/a/det.onnx": good, "/b/emb.onnx": bad})
        self.addCleanup(upstream.close)
        rows = [
            row("det.onnx", "/face/v1/det.onnx", good, upstream.base + "/a/det.onnx"),
            row("emb.onnx", "/face/v1/emb.onnx", b"the embedder", upstream.base + "/b/emb.onnx"),
            row("rec.onnx", "/ocr/rec/rec.onnx", b"rec", upstream.base + "/gone.onnx"),
            row("lib.so", None, b"inside the archive"),
        ]
        self.assertEqual(self.lay_out(rows), 2)
        self.assertEqual((self.out / "face/v1/det.onnx").read_bytes(), good)
        self.assertFalse((self.out / "face/v1/emb.onnx").exists())
        self.assertFalse((self.out / "face/v1/emb.onnx.part").exists())
        self.assertEqual(self.lines[0], "det.onnx: fetched")
        self.assertEqual(self.lines[1], f"emb.onnx: refused: does not match the published digest "
                                        f"(expected {sha(b'the embedder')}, got {sha(bad)})")
        self.assertEqual(self.lines[2], f"rec.onnx: refused: {upstream.base}/gone.onnx responded 404 Not Found")
        self.assertEqual(len(self.lines), 3)

        # A second run keeps what is in place and fetches it no more.
        self.lines.clear()
        upstream.asked.clear()
        self.assertEqual(self.lay_out(rows[:1]), 0)
        self.assertEqual(self.lines, ["det.onnx: kept"])
        self.assertEqual(upstream.asked, [])

    def test_files_given_under_their_published_names_are_found_by_their_digest(self):
        given = self.root / "given"
        given.mkdir()
        (given / "vision_model_quantized.onnx").write_bytes(b"vision encoder")
        (given / "text_model_quantized.onnx").write_bytes(b"text encoder")
        (given / "notes.txt").write_bytes(b"other bytes of a size")
        rows = [row("clip-vision.onnx", "/tags/clip-vision.onnx", b"vision encoder", "http://127.0.0.1:9/never"),
                row("clip-text.onnx", "/tags/clip-text.onnx", b"text encoder", "http://127.0.0.1:9/never")]
        self.assertEqual(self.lay_out(rows, local_dir=given), 0)
        self.assertEqual(self.lines, ["clip-vision.onnx: copied", "clip-text.onnx: copied"])
        self.assertEqual((self.out / "tags/clip-vision.onnx").read_bytes(), b"vision encoder")
        self.assertEqual((self.out / "tags/clip-text.onnx").read_bytes(), b"text encoder")

    def test_files_the_user_gives_are_copied_when_they_match_and_refused_when_not(self):
        given = self.root / "given"
        given.mkdir()
        (given / "seg.onnx").write_bytes(b"segmenter")
        (given / "wrong.onnx").write_bytes(b"something else")
        rows = [row("seg.onnx", "/segment/seg.onnx", b"segmenter", "http://127.0.0.1:9/never"),
                row("wrong.onnx", "/segment/wrong.onnx", b"the right one")]
        self.assertEqual(self.lay_out(rows, local_dir=given), 1)
        self.assertEqual((self.out / "segment/seg.onnx").read_bytes(), b"segmenter")
        self.assertFalse((self.out / "segment/wrong.onnx").exists())
        self.assertEqual(self.lines[0], "seg.onnx: copied")
        self.assertTrue(self.lines[1].startswith("wrong.onnx: refused: does not match"))

    def test_a_package_upstream_is_packed_by_the_npm_client_and_verified(self):
        bin_dir = self.root / "bin"
        bin_dir.mkdir()
        fake = bin_dir / "npm"
        # npm pack --silent --pack-destination DIR SPEC: writes the tarball there, prints its name.
        fake.write_text("#!/bin/sh\nprintf 'package bytes' > \"$4/pkg-1.0.0.tgz\"\necho pkg-1.0.0.tgz\n")
        fake.chmod(0o755)
        original = os.environ["PATH"]
        os.environ["PATH"] = f"{bin_dir}:{original}"
        self.addCleanup(os.environ.__setitem__, "PATH", original)
        rows = [row("pkg-1.0.0.tgz", "/rt/pkg-1.0.0.tgz", b"package bytes", "npm:pkg@1.0.0"),
                row("other.tgz", "/rt/other.tgz", b"other bytes", "npm:pkg@1.0.0")]
        self.assertEqual(self.lay_out(rows), 1)
        self.assertEqual((self.out / "rt/pkg-1.0.0.tgz").read_bytes(), b"package bytes")
        self.assertEqual(self.lines[0], "pkg-1.0.0.tgz: fetched")
        self.assertTrue(self.lines[1].startswith("other.tgz: refused: does not match"))

    def test_the_basemap_is_published_from_the_build_only_once_the_table_has_its_digest(self):
        basemap = self.root / "world-basemap.sqlite"
        basemap.write_bytes(b"pack")
        placeholder = row("world-basemap.sqlite", "/map/2026/world-basemap.sqlite", b"pack", state="placeholder")
        self.assertEqual(self.lay_out([placeholder], basemap=basemap), 0)
        self.assertEqual(self.lines, ["world-basemap.sqlite: the table has no digest for it yet, so it is not published"])
        self.assertEqual(self.lay_out([row("world-basemap.sqlite", "/map/2026/world-basemap.sqlite", b"pack")],
                                      basemap=basemap), 0)
        self.assertEqual((self.out / "map/2026/world-basemap.sqlite").read_bytes(), b"pack")
        self.assertEqual(self.lay_out([row("world-basemap.sqlite", "/map/2026/world-basemap.sqlite", b"pack")],
                                      basemap=self.root / "absent.sqlite"), 0)

    def test_links_planted_in_the_mirror_are_never_written_through_or_kept(self):
        secret = self.root / "secret.txt"
        secret.write_bytes(b"secret")
        elsewhere = self.root / "elsewhere"
        elsewhere.mkdir()
        det, emb, rec = b"detector bytes", b"embedder bytes", b"recogniser bytes"
        upstream = Upstream({"/det": det, "/emb": emb, "/rec": rec, "/bad": b"not the segmenter"})
        self.addCleanup(upstream.close)
        (self.out / "face").mkdir(parents=True)
        (self.out / "face/det.onnx.part").symlink_to(secret)      # the download's temporary name
        (self.root / "emb.onnx").write_bytes(emb)
        (self.out / "face/emb.onnx").symlink_to(self.root / "emb.onnx")  # the right bytes, through a link
        (self.out / "ocr").symlink_to(elsewhere)                   # a folder on the way
        (self.out / "seg").mkdir()
        (self.out / "seg/seg.onnx").write_bytes(b"an old wrong file")  # its source is refused now
        rows = [row("det.onnx", "/face/det.onnx", det, upstream.base + "/det"),
                row("emb.onnx", "/face/emb.onnx", emb, upstream.base + "/emb"),
                row("rec.onnx", "/ocr/rec.onnx", rec, upstream.base + "/rec"),
                row("seg.onnx", "/seg/seg.onnx", b"the segmenter", upstream.base + "/bad")]
        self.assertEqual(self.lay_out(rows), 2)
        self.assertEqual(self.lines[:3], ["det.onnx: fetched", "emb.onnx: fetched",
                                          "rec.onnx: refused: ocr in the mirror is a link or not a folder"])
        self.assertTrue(self.lines[3].startswith("seg.onnx: refused: does not match"))
        self.assertEqual(secret.read_bytes(), b"secret")
        self.assertEqual(list(elsewhere.iterdir()), [])
        for name, data in [("face/det.onnx", det), ("face/emb.onnx", emb)]:
            self.assertFalse((self.out / name).is_symlink(), name)
            self.assertEqual((self.out / name).read_bytes(), data)
        self.assertEqual(sorted(p.name for p in (self.out / "face").iterdir()), ["det.onnx", "emb.onnx"])
        self.assertEqual(list((self.out / "seg").iterdir()), [], "a wrong file is not left to be served")

    def serve(self, idle_seconds=model_mirror.IDLE_SECONDS):
        ready = threading.Event()
        holder = {}

        class Capture(io.StringIO):
            def write(self, text):
                if text.startswith("serving"):
                    holder["url"] = text.split(" at ")[1].strip()
                    ready.set()
                return len(text)

        original = sys.stdout
        sys.stdout = Capture()
        try:
            threading.Thread(target=model_mirror.serve, args=(self.out, "127.0.0.1", 0, idle_seconds),
                             daemon=True).start()
            self.assertTrue(ready.wait(10))
        finally:
            sys.stdout = original
        self.assertTrue(holder["url"].startswith("http://127.0.0.1:"))
        return holder["url"]

    def status_and_body(self, url, method="GET"):
        try:
            with urllib.request.urlopen(urllib.request.Request(url, method=method), timeout=10) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as error:
            return error.code, b""

    def test_the_served_folder_answers_regular_files_at_their_paths_and_nothing_else(self):
        (self.out / "ocr/det").mkdir(parents=True)
        (self.out / "ocr/det/d.onnx").write_bytes(b"det")
        secret = self.root / "secret.txt"
        secret.write_bytes(b"secret")
        (self.out / "ocr/det/link.onnx").symlink_to(secret)
        (self.out / "outside").symlink_to(self.root)
        os.mkfifo(self.out / "ocr/pipe")
        url = self.serve()
        self.assertEqual(self.status_and_body(url + "/ocr/det/d.onnx"), (200, b"det"))
        self.assertEqual(self.status_and_body(url + "/ocr/det/d.onnx", "HEAD"), (200, b""))
        for path in ["/ocr/det/link.onnx", "/outside/secret.txt", "/ocr/det/", "/ocr", "/", "/ocr/pipe",
                     "/ocr/det/%2e%2e/det/d.onnx", "/ocr/missing.onnx"]:
            self.assertEqual(self.status_and_body(url + path), (404, b""), path)

    def test_an_idle_connection_is_closed(self):
        url = self.serve(idle_seconds=0.2)
        port = int(url.rsplit(":", 1)[1])
        with socket.create_connection(("127.0.0.1", port), timeout=10) as idle:
            self.assertEqual(idle.recv(1), b"", "the server ends a connection that sends nothing")

    def test_the_shipped_table_reads_and_refuses_malformed_rows(self):
        rows = {r["file"]: r for r in model_files.read()}
        self.assertEqual(rows["glintr100.onnx"]["sha256"],
                         "a7933ea5330113b01c9b60351d8f4c33003f145d8470ac5f0e52ee2effe25c60")
        # The scene model's files come from their revision-pinned public source.
        pinned = "https://huggingface.co/Xenova/clip-vit-base-patch32/resolve/6b7c523703ae26e39be4b03774966f8571c7f523/onnx/"
        self.assertEqual(rows["clip-vit-b-32-vision-quantized.onnx"]["upstream"], pinned + "vision_model_quantized.onnx")
        self.assertEqual(rows["clip-vit-b-32-text-quantized.onnx"]["upstream"], pinned + "text_model_quantized.onnx")
        bad = self.root / "bad.tsv"
        header = "\t".join(model_files.COLUMNS)
        for body, message in [
            ("x.onnx\t/x\t1\tABC\tpublished\t-", "64 lower-case hex"),
            ("x.onnx\t/x\t1\t-\tpublished\t-", "placeholder has no digest"),
            ("x.onnx\tx\t1\t-\tplaceholder\t-", "begins with /"),
            ("x.onnx\t/x\tmany\t-\tplaceholder\t-", "not a number"),
            ("x.onnx\t/x\t1\t-\tplaceholder", "expected 6 cells"),
        ]:
            bad.write_text(header + "\n" + body + "\n")
            with self.assertRaisesRegex(model_files.TableError, message):
                model_files.read(bad)


if __name__ == "__main__":
    unittest.main()
