#!/usr/bin/env bash
# Sets up what is missing, builds the program and starts it. Without a display it runs
# headless and prints the address of each page (with its token), for a browser to open.
# Arguments are passed on to the program (e.g. --headless).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${QUILLORY_BUILD_DIR:-$repo/build}"

"$here/setup.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillory
exec "$build/quillory" "$@"
