#pragma once
// One catalogued photo as upright 8-bit RGBA pixels, for the parts that work on an asset's image
// (clipboard, text recognition, subject cut-out, face crops). Every failure is one text that
// callers hand on unchanged.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/compute/byte_budget.h"
#include "core/decode/decode_stop.h"
#include "core/decode/media_decoder.h"

namespace quillory {

struct Library;

struct DecodeSource {
  std::filesystem::path root;  // the library's: the original is read below it, through no link
  std::filesystem::path path;  // absolute
  std::uint32_t orientation = 1;
};

using ImageResult = Result<DecodedImage, std::string>;

// The whole file, or "reading {path}: {err}". Blocking.
Result<std::string, std::string> read_source_bytes(const DecodeSource& source);

// Full-size decode through the decoder registry, turned upright (orientations 2 to 8). Blocking.
ImageResult decode_source_file(const DecodeSource& source);
// The same, except that a JPEG is decoded at the smallest DCT scale (1/8, 1/4, 1/2) whose short
// edge stays at least the smaller of its own short edge and max_edge; other files, and JPEGs the
// fast path cannot read (CMYK, 12-bit), come back at full size. Nothing is resized. Blocking.
ImageResult decode_source_file_scaled(const DecodeSource& source, std::uint32_t max_edge);

// The same with the JPEG scale chosen for a preview bounded by max_edge on its longer edge, and a
// PNG or TIFF brought down to fit max_edge (Lanczos-3) as it is decoded, so that its whole picture
// is never held: the pixels that resampling the upright full-size picture gives.
ImageResult decode_source_file_preview(const DecodeSource& source, std::uint32_t max_edge);

// The asset's original and orientation: "asset {id} not found", "cannot decode a video as an
// image", or the catalogue's error text. The file itself is not touched.
asio::awaitable<Result<DecodeSource, std::string>> asset_decode_source(std::shared_ptr<Library> library, Uuid id);

// The two decodes above for an asset, each run as one job on the blocking pool.
asio::awaitable<ImageResult> decode_asset_image(std::shared_ptr<Library> library, Uuid id);
asio::awaitable<ImageResult> decode_asset_image_scaled(std::shared_ptr<Library> library, Uuid id,
                                                       std::uint32_t max_edge);

// A picture of an original for a web view that cannot decode the file itself (HEIC, TIFF, RAW,
// JPEG XL): decoded through the program's own decoders, turned upright, brought down to the
// size it is shown at and encoded as WebP, so that the viewer shows it sharp instead of its
// 512-pixel thumbnail.
// The longest edge a rendition is asked for; the largest screens shown at twice their size.
inline constexpr std::uint32_t kRenditionMaxEdge = 8192;

// The WebP bytes of the upright picture at most max_edge on its longer edge (never enlarged);
// the failure is the reading or decoding text, or kDecodeStoppedText once the thread's decode
// stop is set (decode_stop.h). Blocking.
Result<std::vector<std::uint8_t>, std::string> asset_rendition_blocking(const DecodeSource& source,
                                                                        std::uint32_t max_edge);

// The bytes that renditions made at once may hold, shared by all of them: the bound of an import
// run. A rendition waits, without holding a thread, until its share fits; one larger than the
// whole bound waits until it is alone.
inline constexpr std::uint64_t kRenditionBytesInFlight = std::uint64_t{192} << 20;
ByteBudget& rendition_budget();

// What making a rendition of the file holds at its peak, guessed from the size its header states
// before it is read (opened below the library root as the rendition reads it): the file, the
// decoded picture with its codec's rows or planes (for a PNG or TIFF brought down as it is
// decoded, only the rows in the resample's reach), and the picture brought down with its
// encoder's copy. A file whose header states no size counts as kUnknownRenditionBytes more than
// its own size. Blocking.
inline constexpr std::uint64_t kUnknownRenditionBytes = std::uint64_t{64} << 20;
std::uint64_t rendition_memory_estimate(const DecodeSource& source, std::uint32_t max_edge);

// asset_rendition_blocking on the blocking pool, once its estimate fits the renditions' budget,
// which serves the newest rendition first: the viewer asks for the photo it stepped on to last.
// Once `unwanted` is true (the page dropped its request) the rendition is not started, or its
// decode stops at its next band, and it fails with kDecodeStoppedText.
asio::awaitable<Result<std::vector<std::uint8_t>, std::string>> asset_rendition(
    DecodeSource source, std::uint32_t max_edge, std::shared_ptr<const std::atomic<bool>> unwanted = nullptr);

}  // namespace quillory
