#pragma once
// Where a decoder puts the 8-bit RGBA rows it makes, top row first, a run of rows at a time:
// into the whole picture, or through the streamed resample straight into the picture brought
// down to the size it is shown at, so that a reduced decode never holds the whole picture.
#include <cstdint>
#include <optional>

#include "core/decode/media_decoder.h"
#include "core/decode/resample.h"

namespace quillory {

// A picture wanted turned by `orientation` (EXIF 2 to 8; any other value leaves it) and brought
// down with Lanczos-3 to fit max_edge on its longer edge, as thumbnails and renditions are.
struct FitRequest {
  std::uint32_t max_edge = 0;
  std::uint32_t orientation = 1;
};

// The size a stored width x height picture is brought down to, or none when it fits already
// (it is then decoded whole: a resample to its own size would only blur it).
std::optional<FittedSize> reduced_size(std::uint32_t width, std::uint32_t height, FitRequest fit);

// A fitted decode as its decoder makes it: the picture brought down and turned, with the size
// stored in the file.
using FittedResult = Result<SizedPreview, std::string>;

class DecodedRows {
 public:
  // Rows into a whole width x height picture, stored as they come.
  static DecodedRows whole(std::uint32_t width, std::uint32_t height);
  // Rows straight through the resample to `size` (reduced_size's answer), turned as `fit` asks.
  static DecodedRows fitted(std::uint32_t width, std::uint32_t height, FitRequest fit, FittedSize size);

  // How many rows a run best holds: every row for the whole picture, a step of the resample else.
  std::size_t rows_per_run() const;
  // Every row, in runs of up to `run` rows (0: rows_per_run) that `produce` writes one after
  // another (width * 4 bytes a row): into the whole picture, or into the resample, which brings
  // one run down while `produce` makes the next on another thread. False when produce failed.
  bool fill(std::size_t run, const StreamedResample::Produce& produce);
  // Once every row is in: the whole picture, or the one brought down.
  DecodedImage finish();

 private:
  DecodedRows(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
  std::uint32_t width_;
  std::uint32_t height_;
  DecodedImage whole_;
  std::optional<StreamedResample> resample_;
};

// A picture decoded whole, brought down and turned as `fit` asks (to reduced_size's `size`) in one
// pass, so that no turned copy of the whole picture is made: the pixels of orient_image and then
// the resample. The whole picture gives back its rows as they are read, so that it and the one
// brought down are never both held whole.
DecodedImage fit_whole(DecodedImage whole, FitRequest fit, FittedSize size);

// The tiles a TIFF is stored in (0 x 0 for rows): its fitted decode feeds a row of tiles at a
// time, and leaves a file whose row of tiles is taller than kTallestFittedTiles to the whole
// decode, as the two runs the resample holds would come near the whole picture.
struct StoredTiles {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
inline constexpr std::uint32_t kTallestFittedTiles = 512;

// Whether tiles are no wider nor taller than a width x height picture needs (tiles come in steps
// of 16): a decode reads each tile whole, so a larger one costs what its header claims.
bool tiles_fit_picture(StoredTiles tiles, std::uint32_t width, std::uint32_t height);

// The bytes a fitted decode of a stored width x height picture holds at most besides its result:
// the resample's, with the runs it is fed, and the decoder's own samples of a run (and of a tile)
// as stored.
std::uint64_t fitted_decode_bytes(std::uint32_t width, std::uint32_t height, FitRequest fit, FittedSize size,
                                  StoredTiles tiles);

}  // namespace quillory
