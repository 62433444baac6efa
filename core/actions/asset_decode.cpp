#include "core/actions/asset_decode.h"

#include <sys/stat.h>

#include "core/actions/asset_source.h"
#include "core/compute/task.h"
#include "core/decode/decode_stop.h"
#include "core/decode/decoded_rows.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/heif_codec.h"
#include "core/decode/image_header_size.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/orient.h"
#include "core/decode/picture_file.h"
#include "core/decode/resample.h"
#include "core/library/library.h"
#include "core/thumbnails/make/thumb_make.h"
#include "platform/files.h"

namespace quillory {

namespace {

Bytes bytes_of(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// A decoded picture (RGBA) with its codec's rows or planes beside it; a JPEG decoded at a reduced
// scale holds less, which the guess leaves as a margin.
constexpr std::uint64_t kDecodeBytesPerPixel = 8;
// The picture brought down (RGBA) and the encoder's copy of it.
constexpr std::uint64_t kShownBytesPerPixel = 8;

bool starts_as_jpeg(Bytes bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The whole picture, turned upright; with `fit`, brought down to fit_edge as it is turned. The
// file's bytes are let go once decoded, before the picture brought down takes up its pages.
ImageResult decode_full(std::string data, const DecodeSource& source, std::optional<std::uint32_t> fit_edge = {}) {
  DecodeResult decoded = decode_image(bytes_of(data), source.path.string());
  std::string().swap(data);
  if (!decoded) return make_unexpected(decoded.error().text());
  if (fit_edge) {
    const FitRequest fit{*fit_edge, source.orientation};
    if (const std::optional<FittedSize> size = reduced_size(decoded->width, decoded->height, fit)) {
      return fit_whole(std::move(*decoded), fit, *size);
    }
  }
  return orient_image(std::move(*decoded), source.orientation);
}

using JpegReducer = std::optional<ScaledJpeg> (*)(Bytes bytes, std::uint32_t edge);

// A JPEG through the reduced-scale reader when it can; with `fit`, a PNG or TIFF brought down to
// max_edge as it is decoded, and anything else brought down as it is turned; without, anything
// else (or a JPEG it cannot read) at full size. Turned upright either way.
ImageResult decode_reduced(const DecodeSource& source, std::uint32_t max_edge, JpegReducer reduce, bool fit) {
  Result<std::string, std::string> data = read_source_bytes(source);
  if (!data) return make_unexpected(std::move(data.error()));
  if (starts_as_jpeg(bytes_of(*data))) {
    if (std::optional<ScaledJpeg> scaled = reduce(bytes_of(*data), max_edge)) {
      return orient_image(std::move(scaled->image), source.orientation);
    }
  } else if (fit) {
    std::optional<PreviewResult> fitted =
        decode_image_fitted(bytes_of(*data), source.path.string(), max_edge, source.orientation);
    if (fitted) {
      if (!*fitted) return make_unexpected(fitted->error().text());
      return std::move((*fitted)->image);
    }
  }
  return decode_full(std::move(*data), source, fit ? std::optional(max_edge) : std::nullopt);
}

Result<DecodeSource, std::string> decode_source_of(const Library& library, const Uuid& id) {
  Result<std::optional<AssetSource>, LibraryError> loaded = asset_source_load(library, id);
  if (!loaded) return make_unexpected(loaded.error().message());
  if (!*loaded) return make_unexpected(asset_not_found_text(id));
  if ((*loaded)->kind == AssetKind::Video) return make_unexpected(std::string("cannot decode a video as an image"));
  return DecodeSource{library.root, (*loaded)->original, (*loaded)->orientation};
}

// One blocking job finds the original and decodes it; max_edge none is the full-size decode.
asio::awaitable<ImageResult> run_decode(std::shared_ptr<Library> library, Uuid id,
                                        std::optional<std::uint32_t> max_edge) {
  auto job = [library = std::move(library), id, max_edge]() -> ImageResult {
    Result<DecodeSource, std::string> source = decode_source_of(*library, id);
    if (!source) return make_unexpected(std::move(source.error()));
    return max_edge ? decode_source_file_scaled(*source, *max_edge) : decode_source_file(*source);
  };
  TaskResult<ImageResult> decoded = co_await run_blocking(std::move(job));
  if (!decoded) co_return make_unexpected(decoded.error().text());
  co_return std::move(*decoded);
}

}  // namespace

Result<std::string, std::string> read_source_bytes(const DecodeSource& source) {
  return picture_file_read_text(source.root, source.path);
}

ImageResult decode_source_file(const DecodeSource& source) {
  Result<std::string, std::string> data = read_source_bytes(source);
  if (!data) return make_unexpected(std::move(data.error()));
  return decode_full(std::move(*data), source);
}

ImageResult decode_source_file_scaled(const DecodeSource& source, std::uint32_t max_edge) {
  return decode_reduced(source, max_edge, &jpeg_decode_scaled, false);
}

ImageResult decode_source_file_preview(const DecodeSource& source, std::uint32_t max_edge) {
  return decode_reduced(source, max_edge, &jpeg_decode_preview, true);
}

asio::awaitable<Result<DecodeSource, std::string>> asset_decode_source(std::shared_ptr<Library> library, Uuid id) {
  auto job = [library = std::move(library), id] { return decode_source_of(*library, id); };
  TaskResult<Result<DecodeSource, std::string>> source = co_await run_blocking(std::move(job));
  if (!source) co_return make_unexpected(source.error().text());
  co_return std::move(*source);
}

asio::awaitable<ImageResult> decode_asset_image(std::shared_ptr<Library> library, Uuid id) {
  co_return co_await run_decode(std::move(library), id, std::nullopt);
}

asio::awaitable<ImageResult> decode_asset_image_scaled(std::shared_ptr<Library> library, Uuid id,
                                                       std::uint32_t max_edge) {
  co_return co_await run_decode(std::move(library), id, max_edge);
}

Result<std::vector<std::uint8_t>, std::string> asset_rendition_blocking(const DecodeSource& source,
                                                                        std::uint32_t max_edge) {
  const auto stopped = [] { return make_unexpected(std::string(kDecodeStoppedText)); };
  ImageResult decoded = decode_source_file_preview(source, max_edge);
  if (decode_stop_requested()) return stopped();
  if (!decoded) return make_unexpected(std::move(decoded.error()));
  // Statement by statement, so that each picture is let go before the next step allocates.
  DecodedImage shown = thumb_resize(std::move(*decoded), max_edge);
  if (decode_stop_requested()) return stopped();
  return thumb_webp_encode(std::move(shown));
}

ByteBudget& rendition_budget() {
  static ByteBudget budget(kRenditionBytesInFlight, ByteBudget::Order::NewestFirst);
  return budget;
}

std::uint64_t rendition_memory_estimate(const DecodeSource& source, std::uint32_t max_edge) {
  // Opened as the rendition reads it; a file that does not open fails there, in its own words.
  Result<platform::OpenedBelow, IoError> opened = platform::open_regular_below(source.root, source.path);
  struct stat facts {};
  if (!opened || ::fstat(opened->fd.get(), &facts) != 0) return kUnknownRenditionBytes;
  const auto file_bytes = static_cast<std::uint64_t>(facts.st_size);
  // A HEIC or AVIF states its size in its boxes, and its decode holds more than other formats'.
  if (const std::optional<HeifDecodeMemory> heif = heif_decode_memory(opened->fd.get())) {
    const FittedSize shown = fit_within(heif->width, heif->height, max_edge);
    return file_bytes + heif->bytes + std::uint64_t{shown.width} * shown.height * kShownBytesPerPixel;
  }
  const std::optional<PictureSize> size = image_header_size(opened->fd.get(), source.path);
  if (!size) return file_bytes + kUnknownRenditionBytes;
  const FittedSize shown = fit_within(size->width, size->height, max_edge);
  const std::uint64_t shown_bytes = std::uint64_t{shown.width} * shown.height * kShownBytesPerPixel;
  // A PNG or TIFF whose rows go straight into the resample holds only the rows in its reach.
  const FitRequest fit{max_edge, source.orientation};
  const std::optional<FittedSize> reduced = reduced_size(size->width, size->height, fit);
  if (reduced) {
    if (const std::optional<StoredTiles> tiles = image_rows_stream(opened->fd.get(), source.path)) {
      return file_bytes + fitted_decode_bytes(size->width, size->height, fit, *reduced, *tiles) + shown_bytes;
    }
  }
  return file_bytes + std::uint64_t{size->width} * size->height * kDecodeBytesPerPixel +
         image_stored_bytes(opened->fd.get(), source.path) + shown_bytes;
}

asio::awaitable<Result<std::vector<std::uint8_t>, std::string>> asset_rendition(
    DecodeSource source, std::uint32_t max_edge, std::shared_ptr<const std::atomic<bool>> unwanted) {
  const auto dropped = [&unwanted] { return unwanted && unwanted->load(); };
  if (dropped()) co_return make_unexpected(std::string(kDecodeStoppedText));
  auto estimate = [source, max_edge] { return rendition_memory_estimate(source, max_edge); };
  TaskResult<std::uint64_t> bytes = co_await run_blocking(std::move(estimate));
  if (!bytes) co_return make_unexpected(bytes.error().text());
  const ByteBudget::Share held = co_await rendition_budget().acquire(*bytes);
  // Its turn may come long after the page went on.
  if (dropped()) co_return make_unexpected(std::string(kDecodeStoppedText));
  auto make = [source = std::move(source), max_edge, unwanted] {
    const DecodeStopScope stop(unwanted.get());
    return asset_rendition_blocking(source, max_edge);
  };
  TaskResult<Result<std::vector<std::uint8_t>, std::string>> made = co_await run_blocking(std::move(make));
  if (!made) co_return make_unexpected(made.error().text());
  co_return std::move(*made);
}

}  // namespace quillory
