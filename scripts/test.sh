#!/usr/bin/env bash
# Sets up what is missing, builds everything with all cores and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${QUILLORY_BUILD_DIR:-$repo/build}"

"$here/setup.sh"

# The real media files beside the clone, which the fixture tests read. A developer may lack them
# (those tests then skip); a CI run (CI=true) must have them.
fixtures="$(dirname "$repo")/shared/fixtures/real"
if [ ! -f "$fixtures/MANIFEST.md" ]; then
  if [ "${CI:-}" = true ]; then
    echo "test: the real media fixtures are missing at $fixtures; a CI run must have them" >&2
    exit 1
  fi
  echo "test: the real media fixtures are absent at $fixtures; the tests that read them are skipped"
fi
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
(cd "$repo/frontend" && QUILLORY_BIN="$build/quillory" node --test e2e/)
(cd "$repo/frontend" && npm run --silent check && npx vitest run)
