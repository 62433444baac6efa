#pragma once
// The faces whose crop file is missing, grouped by photo, so that each photo is decoded once
// for all of them. Trashed and missing photos are included: their crops are shown too.
#include <filesystem>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/faces/crop_square.h"
#include "core/library/library_error.h"

namespace quillory {

struct CropFace {
  Uuid face;
  FaceBox box;
};

struct CropAsset {
  Uuid asset;
  ContentHash hash;
  std::vector<CropFace> faces;  // by face id, never empty
};

// Photos by asset id. A face whose photo's hash is not 32 bytes is left out; a stored id that
// is not a UUID, or a value of the wrong type, fails the whole selection.
Result<std::vector<CropAsset>, LibraryError> faces_missing_crops(const db::Pool& pool,
                                                                 const std::filesystem::path& root);

// The long edge to decode the photo at so that every one of its crops keeps its full size.
std::uint32_t crop_asset_decode_edge(const CropAsset& asset);

}  // namespace quillory
