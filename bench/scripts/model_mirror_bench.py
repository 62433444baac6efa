#!/usr/bin/env python3
"""The mirror script's fetch throughput from a loopback upstream, against curl on the same file.

usage: model_mirror_bench.py [MEGABYTES] [ROUNDS]   (default 256 MB, 3 rounds)

A fake upstream on 127.0.0.1 serves one file of random bytes; each round times the mirror's
publish (fetch, hash, verify, move into place) and `curl -o` of the same address, and prints the
best MB/s of each.
"""
import hashlib
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))

import model_mirror  # noqa: E402


def main():
    megabytes = int(sys.argv[1]) if len(sys.argv) > 1 else 256
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    body = os.urandom(megabytes << 20)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            view = memoryview(body)
            for at in range(0, len(body), 1 << 20):
                self.wfile.write(view[at:at + (1 << 20)])

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/model.onnx"
    row = {"file": "model.onnx", "path": "/m/model.onnx", "size": len(body),
           "sha256": hashlib.sha256(body).hexdigest(), "state": "published", "upstream": url}
    best = {"mirror": float("inf"), "curl": float("inf")}
    with tempfile.TemporaryDirectory() as folder:
        target = pathlib.Path(folder) / "m" / "model.onnx"
        for _ in range(rounds):
            if target.exists():
                target.unlink()
            start = time.perf_counter()
            model_mirror.publish(row, pathlib.Path(folder), None)
            best["mirror"] = min(best["mirror"], time.perf_counter() - start)
            start = time.perf_counter()
            subprocess.run(["curl", "-sS", "-o", str(pathlib.Path(folder) / "curl.bin"), url], check=True)
            best["curl"] = min(best["curl"], time.perf_counter() - start)
    server.shutdown()
    for name, seconds in best.items():
        print(f"{name}: {megabytes / seconds:.0f} MB/s ({seconds:.2f} s for {megabytes} MB, best of {rounds})")


if __name__ == "__main__":
    main()
