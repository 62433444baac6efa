#include "core/decode/decoded_rows.h"

#include <algorithm>

#include "core/decode/decode_stop.h"
#include "platform/system_info.h"

namespace quillory {

namespace {

constexpr ResampleFilter kFitFilter = ResampleFilter::Lanczos3;

bool exchanges_edges(std::uint32_t orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace

std::optional<FittedSize> reduced_size(std::uint32_t width, std::uint32_t height, FitRequest fit) {
  const bool exchange = exchanges_edges(fit.orientation);
  const std::uint32_t upright_width = exchange ? height : width;
  const std::uint32_t upright_height = exchange ? width : height;
  const FittedSize size = fit_within(upright_width, upright_height, fit.max_edge);
  if (size.width == upright_width && size.height == upright_height) return std::nullopt;
  return size;
}

DecodedRows DecodedRows::whole(std::uint32_t width, std::uint32_t height) {
  DecodedRows rows(width, height);
  rows.whole_.width = width;
  rows.whole_.height = height;
  rows.whole_.pixels.assign(std::size_t{width} * height * 4, 0);
  return rows;
}

DecodedRows DecodedRows::fitted(std::uint32_t width, std::uint32_t height, FitRequest fit, FittedSize size) {
  DecodedRows rows(width, height);
  rows.resample_.emplace(width, height, fit.orientation, size.width, size.height, kFitFilter);
  return rows;
}

std::size_t DecodedRows::rows_per_run() const { return resample_ ? resample_->rows_per_feed() : height_; }

bool DecodedRows::fill(std::size_t run, const StreamedResample::Produce& produce) {
  if (run == 0) run = rows_per_run();
  // A run at a time, while the picture is still wanted.
  const StreamedResample::Produce wanted = [&produce](std::uint8_t* rows, std::size_t first, std::size_t count) {
    return !decode_stop_requested() && produce(rows, first, count);
  };
  if (resample_) return resample_->feed_from(run, wanted);
  const std::size_t row_bytes = std::size_t{width_} * 4;
  for (std::size_t first = 0; first < height_; first += run) {
    if (!wanted(whole_.pixels.data() + first * row_bytes, first, std::min<std::size_t>(run, height_ - first))) {
      return false;
    }
  }
  return true;
}

DecodedImage DecodedRows::finish() {
  if (!resample_) return std::move(whole_);
  return resample_->finish();
}

DecodedImage fit_whole(DecodedImage whole, FitRequest fit, FittedSize size) {
  StreamedResample stream(whole.width, whole.height, fit.orientation, size.width, size.height, kFitFilter);
  // The rows of each feed are given back once read: as the picture brought down takes up its
  // pages, the whole one gives back more, and the two are never held whole at once.
  const std::size_t row_bytes = std::size_t{whole.width} * 4;
  const std::size_t step = stream.rows_per_feed();
  std::size_t released = 0;
  for (std::size_t first = 0; first < whole.height && !decode_stop_requested(); first += step) {
    const std::size_t count = std::min<std::size_t>(step, whole.height - first);
    stream.feed(whole.pixels.data() + first * row_bytes, count);
    released = platform::release_read_pages(whole.pixels.data(), released, (first + count) * row_bytes);
  }
  whole = {};
  return stream.finish();
}

bool tiles_fit_picture(StoredTiles tiles, std::uint32_t width, std::uint32_t height) {
  const auto needed = [](std::uint32_t edge) { return (std::uint64_t{edge} + 15) / 16 * 16; };
  return tiles.width <= needed(width) && tiles.height <= needed(height);
}

std::uint64_t fitted_decode_bytes(std::uint32_t width, std::uint32_t height, FitRequest fit, FittedSize size,
                                  StoredTiles tiles) {
  const StreamedResample::Held held =
      StreamedResample::held_bytes(width, height, fit.orientation, size.width, size.height, kFitFilter, tiles.height);
  // The decoder's samples of a run and of a tile as stored: at most 32 bits of four samples.
  constexpr std::uint64_t kStoredPixelBytes = 16;
  return held.bytes + (held.run_rows * std::uint64_t{width} + std::uint64_t{tiles.width} * tiles.height) * kStoredPixelBytes;
}

}  // namespace quillory
