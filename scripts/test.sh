#!/usr/bin/env bash
# Sets up what is missing, builds everything with all cores and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${QUILLORY_BUILD_DIR:-$repo/build}"

"$here/setup.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
(cd "$repo/frontend" && QUILLORY_BIN="$build/quillory" node --test e2e/)
(cd "$repo/frontend" && npm run --silent check && npx vitest run)
