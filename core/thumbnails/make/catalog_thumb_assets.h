#pragma once
// The catalogue facts of a thumbnail rebuild, read from the library's catalogue pool.
#include <filesystem>

#include "core/db/pool.h"
#include "core/thumbnails/make/thumb_protocol.h"

namespace quillory {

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
