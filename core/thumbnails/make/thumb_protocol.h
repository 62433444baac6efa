#pragma once
// The handler of the thumbnail scheme: serves thumbnails and face crops of the open library
// through its thumbnail store, and rebuilds a missing 512-pixel thumbnail from its source
// (decoding on the blocking pool, resizing and encoding on the background pool).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/db/pool.h"
#include "core/decode/media_decoder.h"
#include "core/thumbnails/cache/store.h"

namespace quillory {

struct ThumbDecodeSource {
  std::filesystem::path path;
  std::uint32_t orientation = 1;
};

// The catalogue facts a rebuild needs. Blocking; the handler calls them on the blocking pool.
class ThumbAssets {
 public:
  virtual ~ThumbAssets() = default;
  // The asset whose original has this content, none when no asset has it.
  virtual Result<std::optional<Uuid>, std::string> asset_for_hash(const ContentHash& hash) const = 0;
  // The source file and EXIF orientation; "cannot decode a video as an image" for a video.
  virtual Result<ThumbDecodeSource, std::string> decode_source(const Uuid& asset) const = 0;
};

// What the handler needs of the open library.
struct ThumbLibrary {
  std::filesystem::path root;
  std::shared_ptr<ThumbStore> store;
  std::shared_ptr<const ThumbAssets> assets;
};

struct ThumbResponse {
  unsigned status = 200;
  std::string header_name;
  std::string header_value;
  std::string body;
};

// 200 "Content-Type: image/webp" with the bytes, else an empty body with "Cache-Control:
// no-store": 403 for a path that may not be served, 404 with no library or nothing to serve,
// 500 when reading or writing failed.
asio::awaitable<ThumbResponse> thumb_protocol_handle(std::string encoded_path, std::optional<ThumbLibrary> library);

// The decode step of a rebuild: the file's reduced-size preview, oriented (a PNG or TIFF brought
// down to the thumbnail's size as it is decoded); the file is read below the library's root,
// through no link. Blocking.
Result<DecodedImage, std::string> thumb_decode_blocking(const std::filesystem::path& root,
                                                        const std::filesystem::path& source, std::uint32_t orientation);

// The catalogue facts of a thumbnail rebuild, read from the library's catalogue pool.
class CatalogThumbAssets final : public ThumbAssets {
 public:
  CatalogThumbAssets(db::Pool pool, std::filesystem::path root) : pool_(std::move(pool)), root_(std::move(root)) {}

  Result<std::optional<Uuid>, std::string> asset_for_hash(const ContentHash& hash) const override;
  Result<ThumbDecodeSource, std::string> decode_source(const Uuid& asset) const override;

 private:
  db::Pool pool_;
  std::filesystem::path root_;
};

}  // namespace quillory
