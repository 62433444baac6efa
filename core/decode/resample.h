#pragma once
// Separable resampling of RGBA pictures: one pass over the rows, one over the columns, each
// channel on its own (straight alpha is resampled like a colour).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

enum class ResampleFilter {
  Triangle,  // bilinear
  Lanczos3,  // windowed sinc of radius 3, for high-quality reductions
  CatmullRom,  // the cubic with B = 0, C = 0.5, radius 2 (what the scene model was trained on)
};

// The picture at width x height (each at least 1). When reducing, the filter's support is
// widened by the reduction ratio; results are rounded to the nearest value and clamped.
DecodedImage resample(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                      ResampleFilter filter);

// The same resample of a picture that arrives a few rows at a time, as a decoder makes them, and
// turned on the way: the result is, to the bit, resample(orient_image(picture, orientation),
// width, height, filter) (orientation as EXIF numbers it; any value but 2 to 8 leaves the picture
// as it is), while only the rows that the output still to be made reaches are held, never the
// whole picture.
class StreamedResample {
 public:
  // For a picture stored source_width x source_height (before it is turned).
  StreamedResample(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t orientation,
                   std::uint32_t width, std::uint32_t height, ResampleFilter filter);
  ~StreamedResample();
  StreamedResample(StreamedResample&&) noexcept;
  StreamedResample& operator=(StreamedResample&&) noexcept;

  // How many stored rows a feed best brings at once, so that the work can be shared out.
  std::size_t rows_per_feed() const;
  // The next `count` stored rows from the top, source_width * 4 bytes each, one after another;
  // they are read during the call only.
  void feed(const std::uint8_t* rows, std::size_t count);
  // Writes the stored rows [first, first + count) to `rows`, one after another; false when it
  // cannot, which ends the feeding.
  using Produce = std::function<bool(std::uint8_t* rows, std::size_t first, std::size_t count)>;
  // Every stored row, in runs of up to `run` rows that `produce` makes one after another: while
  // it makes the next run, on one thread of those the calling thread shares decodes with, the
  // others resample the run before. False when `produce` failed. Instead of feed, not beside it.
  bool feed_from(std::size_t run, const Produce& produce);
  // The result, once every stored row has been fed (lines that no rows made read as zeros). Its
  // pages take up memory only as its lines are made, so that a caller holding the whole picture
  // can give back the rows it has fed (fit_whole) while they are.
  DecodedImage finish();

  // The most bytes such a resample holds at once besides its result, with the two runs that
  // feed_from keeps of `run` rows (0: rows_per_feed), on the threads the calling thread shares
  // decodes with; and the rows of such a run.
  struct Held {
    std::uint64_t bytes;
    std::size_t run_rows;
  };
  static Held held_bytes(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t orientation,
                         std::uint32_t width, std::uint32_t height, ResampleFilter filter, std::size_t run);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One plane of 8-bit samples (a picture's luma or one of its chroma channels, each on its own),
// rows `stride` bytes apart.
struct PlaneBytes {
  const std::uint8_t* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
};

// The plane at width x height (each at least 1) as resample does it, with the same filter, but
// unrounded, for a caller that computes more from the values (resampled_byte makes them what
// resample would give). Row-major, width values a row.
std::vector<float> resample_plane(const PlaneBytes& plane, std::uint32_t width, std::uint32_t height,
                                  ResampleFilter filter);

// A resampled value rounded to the nearest and clamped, as resample gives it.
std::uint8_t resampled_byte(float value);

// The size that fits a width x height picture within max_edge on its longer edge, keeping its
// proportions: floor(max_edge * edge / longer), each at least 1. A picture already within
// max_edge (or max_edge 0) keeps its size.
struct FittedSize {
  std::uint32_t width;
  std::uint32_t height;
};
FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge);

}  // namespace quillory
