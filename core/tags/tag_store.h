#pragma once
// The catalogue side of tagging: each asset's tag status, the assets the tag pass still has to
// read (photos, live photos and videos with a 512-pixel thumbnail, neither trashed nor missing),
// and the error of the tag indexer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

enum class TagStatus { Pending, Tagged, DecodeFailed, ProcessingFailed };
std::string_view tag_status_text(TagStatus status);

struct TagIndexError {
  enum class Kind { Library, Database, BadAssetId, Job };
  Kind kind = Kind::Database;
  std::string text;  // the library error's text, the database's message, the id, the pool's reason
  LibraryError library;  // Library only
  std::string message() const;
  static TagIndexError database(std::string text) { return {Kind::Database, std::move(text), {}}; }
};

struct TagCandidate {
  Uuid id;
  std::string path;  // of the 512-pixel thumbnail, relative to the library root
};

Status<TagIndexError> tag_status_set(db::Connection& connection, const Uuid& asset_id, TagStatus status);
Status<TagIndexError> tag_status_set(const db::Pool& pool, const Uuid& asset_id, TagStatus status);

Result<std::uint32_t, TagIndexError> tag_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since);
// Oldest import first; the first row whose id is no UUID fails the whole batch.
Result<std::vector<TagCandidate>, TagIndexError> tag_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since);

}  // namespace quillory
