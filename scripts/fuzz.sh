#!/usr/bin/env bash
# Builds every libFuzzer target (the */fuzz folders; clang) and runs them all at once for a short
# while each, seeded with the real media fixtures beside the clone. Fails when a target crashes,
# leaks or hangs, keeping the input that did it in the build folder's artifacts/.
#   QUILLORY_FUZZ_SECONDS  how long each target runs (default 60)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${QUILLORY_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
seconds="${QUILLORY_FUZZ_SECONDS:-60}"
fixtures="$(dirname "$repo")/shared/fixtures/real"

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_TESTS=OFF -DQUILLORY_BUILD_BENCH=OFF >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony$/\1/p')
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets found" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# What each target starts from: the files of its fuzz folder's seeds/, if it has one, and the
# fixtures of the media it reads, by extension and at most 128 KiB each, so that a run tries
# many inputs a second. The image decoders' input starts with a byte that picks the decoder, so
# their seeds get that byte first.
seed_extensions() {
  case "$1" in
    fuzz_decode | fuzz_exif_parse) echo "jpg png gif webp avif heic hif jxl tif tiff svg bmp ico dng nef arw" ;;
    fuzz_quicktime_*) echo "mov mp4 3gp" ;;
  esac
}
decoder_selector() {
  case "$1" in
    webp | avif | jxl) echo 01 ;;
    svg) echo 02 ;;
    heic | hif) echo 03 ;;
    *) echo 00 ;;
  esac
}
seed() {
  local target=$1 program=$2 corpus=$3 file name ext extensions own
  own="$repo/$(realpath --relative-to="$build" "$(dirname "$program")")/seeds"
  [ ! -d "$own" ] || cp "$own"/* "$corpus"/
  extensions="$(seed_extensions "$target")"
  [ -d "$fixtures" ] && [ -n "$extensions" ] || return 0
  for file in "$fixtures"/*; do
    [ -f "$file" ] && [ "$(stat -c %s "$file")" -le 131072 ] || continue
    name="$(basename "$file")"
    ext="$(echo "${name##*.}" | tr '[:upper:]' '[:lower:]')"
    [[ " $extensions " == *" $ext "* ]] || continue
    if [ "$target" = fuzz_decode ]; then
      # Once as a full decode, once as a preview bounded to 64 pixels.
      local selector
      selector="$(decoder_selector "$ext")"
      { printf "\\x$selector"; cat "$file"; } >"$corpus/$name.full"
      { printf "\\x$(printf '%02x' $((0x$selector | 0x18)))"; cat "$file"; } >"$corpus/$name.preview"
    else
      cp "$file" "$corpus/$name"
    fi
  done
}

[ -d "$fixtures" ] || echo "fuzz: the real media fixtures are absent at $fixtures; the targets start from nothing"
rm -rf "$build/corpus" "$build/artifacts" "$build/logs"
mkdir -p "$build/artifacts" "$build/logs"
# The decoders free images of up to hundreds of MiB; the address sanitizer's default quarantine
# keeps freed blocks for reuse checks and alone outgrows the memory limit below. A decode within
# the 512 MiB image bound holds up to two full-size buffers at once (a TIFF stored as one strip,
# a lossless WebP: the codec's own and the picture), about 1.2 GiB resident under the sanitizer;
# the resident limit of 4 GiB leaves room for what the sanitizer keeps between inputs, while a
# single allocation past 2 GiB still counts as a fault.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64"
# An input counts as a hang after 30 s: all targets share the machine's cores, and one decode at
# the image bound takes several seconds under the sanitizer even with a core to itself.
pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  program="$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)"
  seed "$target" "$program" "$corpus"
  echo "fuzz: $target for ${seconds} s from $(find "$corpus" -type f | wc -l) seeds"
  "$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -malloc_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$corpus" >"$build/logs/$target.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz: $target passed, $(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log") inputs"
  else
    failed=1
    echo "fuzz: $target FAILED; its log is $build/logs/$target.log, the input in $build/artifacts/" >&2
    tail -n 60 "$build/logs/$target.log" >&2
  fi
done
exit "$failed"
