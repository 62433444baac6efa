#include "core/actions/video_thumbs.h"

#include <algorithm>
#include <system_error>

#include "core/actions/video_thumbs.h"
#include "core/assets/asset_view.h"
#include "core/assets/asset_view.h"
#include "core/assets/assets.h"
#include "core/assets/column_read.h"
#include "core/assets/assets.h"
#include "core/base/path_text.h"
#include "core/db/transaction.h"
#include "core/decode/image_reader.h"
#include "core/decode/image_signature.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"

namespace quillory {

namespace {

constexpr std::string_view kMissingSql =
    "SELECT a.id, a.original_path, a.mime_type FROM assets a INDEXED BY idx_assets_live_videos "
    "WHERE a.kind = 'video' AND a.deleted_at IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM thumbs t WHERE t.asset_id = a.id) ORDER BY a.imported_at DESC, a.id ASC";

constexpr std::string_view kInsertSql =
    "INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

LibraryError refusal(std::errc kind, std::string text) {
  return LibraryError::io({}, IoError::with_message(kind, std::move(text)));
}

struct VideoState {
  std::string kind;
  std::int64_t thumb_rows = 0;
};

Result<std::optional<VideoState>, LibraryError> video_state(const Library& library, const Uuid& id) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare(**connection,
                                        "SELECT kind, (SELECT COUNT(*) FROM thumbs WHERE asset_id = ?1) "
                                        "FROM assets WHERE id = ?1");
  if (!statement) return make_unexpected(statement.error());
  const std::string text = id.to_string();
  if (auto bound = library_sql::check(statement->bind_text(1, text)); !bound) return make_unexpected(bound.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<VideoState>();
  auto kind = read_text(*statement, 0);
  if (!kind) return make_unexpected(kind.error());
  return std::optional<VideoState>(VideoState{std::move(*kind), statement->column_int64(1)});
}

Result<std::vector<ThumbRecord>, LibraryError> records_of(const Library& library, const Uuid& id) {
  auto thumbs = thumbs_for_assets(library, std::span<const Uuid>(&id, 1));
  if (!thumbs) return make_unexpected(thumbs.error());
  auto found = thumbs->find(id);
  return found == thumbs->end() ? std::vector<ThumbRecord>() : std::move(found->second);
}

// All rows of the call in one transaction: a failing one leaves none.
Status<LibraryError> rows_insert(const Library& library, const Uuid& id, const std::vector<ThumbFileWritten>& files,
                                 std::int64_t generated_at) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection));
  if (!transaction) return make_unexpected(transaction.error());
  auto insert = library_sql::prepare(**connection, kInsertSql);
  if (!insert) return make_unexpected(insert.error());
  const std::string text = id.to_string();
  for (const ThumbFileWritten& file : files) {
    auto relative = library_path_relativize(library.root, file.path);
    if (!relative) return make_unexpected(relative.error());
    insert->reset();
    const library_sql::SqlParam params[] = {std::string_view(text),      std::int64_t{file.size},
                                            std::string_view(*relative), std::int64_t{file.width},
                                            std::int64_t{file.height},   generated_at};
    if (auto bound = library_sql::bind(*insert, params); !bound) return make_unexpected(bound.error());
    if (auto done = library_sql::check(insert->run()); !done) return make_unexpected(done.error());
  }
  return library_sql::check(transaction->commit());
}

}  // namespace

Result<std::vector<MissingVideoThumb>, LibraryError> missing_video_thumbs_list(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare(**connection, kMissingSql);
  if (!statement) return make_unexpected(statement.error());
  std::vector<MissingVideoThumb> videos;
  for (;;) {
    auto row = library_sql::step(*statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return videos;
    auto id_text = read_text(*statement, 0);
    if (!id_text) return make_unexpected(id_text.error());
    std::optional<Uuid> id = Uuid::parse(*id_text);
    if (!id) return make_unexpected(invalid_data("invalid UUID: " + *id_text));
    auto stored = read_text(*statement, 1);
    if (!stored) return make_unexpected(stored.error());
    auto mime_type = read_optional_text(*statement, 2);
    if (!mime_type) return make_unexpected(mime_type.error());
    auto original = library_path_resolve_checked(library.root, *stored);
    if (!original) continue;
    videos.push_back({*id, path_text(*original), std::move(*mime_type)});
  }
}

Json missing_video_thumbs_json(const std::vector<MissingVideoThumb>& videos) {
  Json out = Json::array();
  for (const MissingVideoThumb& video : videos) {
    Json item = Json::object();
    item["id"] = video.id.to_string();
    item["original_path"] = video.original_path;
    item["mime_type"] = video.mime_type ? Json(*video.mime_type) : Json(nullptr);
    out.push_back(std::move(item));
  }
  return out;
}

Result<std::vector<ThumbRecord>, LibraryError> video_thumbs_store(const Library& library, const Uuid& id,
                                                                  const std::vector<VideoThumbPayload>& payload) {
  auto state = video_state(library, id);
  if (!state) return make_unexpected(state.error());
  if (!*state)
    return make_unexpected(refusal(std::errc::no_such_file_or_directory, "no asset with id " + id.to_string()));
  if ((*state)->kind != "video") {
    return make_unexpected(refusal(std::errc::invalid_argument,
                                   "set_video_thumbs called for kind=" + (*state)->kind + " asset " + id.to_string()));
  }
  if ((*state)->thumb_rows > 0) return records_of(library, id);
  auto hash = asset_content_hash(library, id);
  if (!hash) return make_unexpected(hash.error());
  if (!*hash) return make_unexpected(invalid_data("asset " + id.to_string() + " has no content hash"));
  if (std::optional<std::string> fault = video_thumbs_fault(payload)) return make_unexpected(invalid_input(*fault));
  const std::int64_t generated_at = std::max<std::int64_t>(0, library.clock->now());
  std::vector<ThumbFileWritten> files;
  for (const VideoThumbPayload& item : payload) {
    auto written = thumb_file_write(library.root, **hash, item);
    if (!written) return make_unexpected(written.error());
    files.push_back(std::move(*written));
  }
  if (auto inserted = rows_insert(library, id, files, generated_at); !inserted)
    return make_unexpected(inserted.error());
  return records_of(library, id);
}

namespace {

std::string item_text(const VideoThumbPayload& item) {
  return "the video thumbnail of size " + std::to_string(item.size);
}

std::string pixels_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::optional<std::string> item_fault(const VideoThumbPayload& item) {
  if (item.size == 0 || item.size > kVideoThumbMaxEdge) {
    return item_text(item) + " is outside the thumbnail sizes 1 to " + std::to_string(kVideoThumbMaxEdge);
  }
  if (item.bytes.size() > kVideoThumbMaxBytes) {
    return item_text(item) + " holds " + std::to_string(item.bytes.size()) + " bytes, more than the " +
           std::to_string(kVideoThumbMaxBytes) + " a thumbnail may have";
  }
  const Bytes bytes(item.bytes.data(), item.bytes.size());
  if (!has_webp_signature(bytes)) return item_text(item) + " is not a WebP image";
  // Four bytes a pixel of the largest thumbnail there may be.
  constexpr std::uint64_t kLimit = std::uint64_t{4} * kVideoThumbMaxEdge * kVideoThumbMaxEdge;
  CodecResult decoded = decode_webp(bytes, kLimit);
  if (!decoded) return item_text(item) + " does not decode: " + decoded.error();
  if (std::max(decoded->width, decoded->height) > item.size) {
    return item_text(item) + " is " + pixels_text(decoded->width, decoded->height) + " pixels, longer than its size";
  }
  if (decoded->width != item.width || decoded->height != item.height) {
    return item_text(item) + " is " + pixels_text(decoded->width, decoded->height) + " pixels, not the " +
           pixels_text(item.width, item.height) + " it was sent as";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> video_thumbs_fault(std::span<const VideoThumbPayload> payload) {
  if (payload.size() > kVideoThumbMaxItems) {
    return std::to_string(payload.size()) + " video thumbnails were sent, more than the " +
           std::to_string(kVideoThumbMaxItems) + " one call may store";
  }
  for (const VideoThumbPayload& item : payload) {
    if (std::optional<std::string> fault = item_fault(item)) return fault;
  }
  return std::nullopt;
}

}  // namespace quillory
