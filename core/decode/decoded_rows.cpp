#include "core/decode/decoded_rows.h"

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

std::uint8_t* DecodedRows::room(std::size_t count) {
  const std::size_t row_bytes = std::size_t{width_} * 4;
  if (!resample_) return whole_.pixels.data() + next_row_ * row_bytes;
  if (run_.size() < count * row_bytes) run_.resize(count * row_bytes);
  return run_.data();
}

void DecodedRows::commit(std::size_t count) {
  if (resample_) resample_->feed(run_.data(), count);
  next_row_ += count;
}

DecodedImage DecodedRows::finish() {
  if (!resample_) return std::move(whole_);
  run_ = {};
  return resample_->finish();
}

std::uint64_t fitted_decode_bytes(std::uint32_t width, std::uint32_t height, FitRequest fit, FittedSize size) {
  const StreamedResample::Held held =
      StreamedResample::held_bytes(width, height, fit.orientation, size.width, size.height, kFitFilter);
  // The run as RGBA, and the decoder's samples as stored (at most 16 bits of four samples).
  return held.bytes + held.rows_per_feed * std::uint64_t{width} * (4 + 8);
}

}  // namespace quillory
