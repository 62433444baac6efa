#include "core/thumbnails/make/thumb_protocol.h"

#include "core/base/path_text.h"
#include "core/compute/run_background.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/orient.h"
#include "core/decode/picture_file.h"
#include "core/library/library_error.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"
#include "core/thumbnails/cache/thumb_path.h"
#include "core/thumbnails/make/thumb_make.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::thumbs";

ThumbResponse thumb_response(unsigned status, std::string header_name, std::string header_value, std::string body) {
  return ThumbResponse{status, std::move(header_name), std::move(header_value), std::move(body)};
}

ThumbResponse refused(unsigned status) { return thumb_response(status, "Cache-Control", "no-store", {}); }

ThumbResponse served(std::string bytes) { return thumb_response(200, "Content-Type", "image/webp", std::move(bytes)); }

// The answer to a store read; a missing file gives none, so the caller decides.
std::optional<ThumbResponse> fetch_answer(ShareReadResult read) {
  if (read) return served(std::move(*read));
  if (read.error().not_on_share()) return std::nullopt;
  if (read.error().error.code == std::errc::permission_denied) {
    log_warn(kLogTarget, "refused a thumbnail that leads out of the library", {{"error", read.error().text()}});
    return refused(403);
  }
  log_warn(kLogTarget, "could not read a thumbnail from the share", {{"error", read.error().text()}});
  return refused(500);
}

// Rebuilds the missing thumbnail of `key` into the library; the answer is the status to give
// when it could not (0 when the thumbnail is in place).
asio::awaitable<unsigned> rebuild(ThumbLibrary library, ThumbKey key) {
  std::shared_ptr<const ThumbAssets> assets = library.assets;
  const ContentHash hash = key.content_hash;
  auto lookup = [assets, hash] { return assets->asset_for_hash(hash); };
  TaskResult<Result<std::optional<Uuid>, std::string>> found = co_await run_blocking(std::move(lookup));
  if (!found || !*found) {
    std::string error;
    if (found) {
      error = found->error();
    } else {
      error = found.error().text();
    }
    log_warn(kLogTarget, "could not look up the asset of a missing thumbnail", {{"error", error}});
    co_return 404;
  }
  if (!**found) co_return 404;
  const Uuid asset = ***found;

  std::optional<SemaphorePermit> permit = co_await library.store->fill_permit();
  auto decode = [assets, asset, root = library.root]() -> Result<DecodedImage, std::string> {
    auto source = assets->decode_source(asset);
    if (!source) return make_unexpected(std::move(source.error()));
    return thumb_decode_blocking(root, source->path, source->orientation);
  };
  TaskResult<Result<DecodedImage, std::string>> decoded = co_await run_blocking(std::move(decode));
  if (!decoded || !*decoded) {
    std::string error;
    if (decoded) {
      error = decoded->error();
    } else {
      error = decoded.error().text();
    }
    log_warn(kLogTarget, "could not generate a missing thumbnail", {{"asset", asset.to_string()}, {"error", error}});
    co_return 404;
  }
  const std::filesystem::path target = thumb_file_path(library.root, hash, kThumbSize);
  auto make = [image = std::move(**decoded), target]() mutable { return thumb_make_file(std::move(image), target); };
  Result<Status<std::string>, IoError> written = co_await compute_run_background(std::move(make));
  if (!written) co_return 500;
  if (!*written) {
    log_warn(kLogTarget, "could not write a missing thumbnail", {{"asset", asset.to_string()}, {"error", written->error()}});
    co_return 500;
  }
  co_return 0;
}

}  // namespace

Result<DecodedImage, std::string> thumb_decode_blocking(const std::filesystem::path& root,
                                                        const std::filesystem::path& source, std::uint32_t orientation) {
  Result<std::string, std::string> bytes = picture_file_read_text(root, source);
  if (!bytes) return make_unexpected(std::move(bytes.error()));
  const Bytes view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // A PNG or TIFF comes already upright at the thumbnail's size, never held whole.
  std::optional<PreviewResult> fitted = decode_image_fitted(view, source.native(), kThumbSize, orientation);
  if (fitted) {
    if (!*fitted) return make_unexpected(fitted->error().text());
    return std::move((*fitted)->image);
  }
  PreviewResult preview = decode_image_preview(view, source.native(), kThumbSize);
  if (!preview) return make_unexpected(preview.error().text());
  DecodedImage image = std::move(preview->image);
  if (orientation >= 2 && orientation <= 8) image = orient_image(std::move(image), orientation);
  return image;
}

asio::awaitable<ThumbResponse> thumb_protocol_handle(std::string encoded_path, std::optional<ThumbLibrary> library) {
  const std::optional<std::string> path = thumb_url_path_decode(encoded_path);
  if (!library) co_return refused(404);
  if (!path) co_return refused(403);
  const std::optional<std::string> relative = thumb_path_relative(library->root, *path);
  if (!relative) co_return refused(403);

  ShareReadResult first = co_await library->store->read(*relative);
  std::optional<ThumbResponse> answer = fetch_answer(std::move(first));
  if (answer) co_return std::move(*answer);
  const std::optional<ThumbKey> key = thumb_path_parse(*relative);
  if (!key || key->size != kThumbSize) co_return refused(404);
  const unsigned failed = co_await rebuild(*library, *key);
  if (failed != 0) co_return refused(failed);

  ShareReadResult second = co_await library->store->read(*relative);
  answer = fetch_answer(std::move(second));
  if (answer) co_return std::move(*answer);
  co_return refused(404);
}

Result<std::optional<Uuid>, std::string> CatalogThumbAssets::asset_for_hash(const ContentHash& hash) const {
  Result<db::PooledConnection, db::DbError> connection = pool_.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  Result<db::Statement, db::DbError> statement = (*connection)->prepare("SELECT id FROM assets WHERE original_hash = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_blob(1, std::span<const std::uint8_t>(hash.bytes())); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  if (!*row) return std::optional<Uuid>();
  std::optional<Uuid> id = Uuid::parse(statement->column_text(0));
  if (!id) return make_unexpected(LibraryError::database("an asset id is not a UUID").message());
  return id;
}

Result<ThumbDecodeSource, std::string> CatalogThumbAssets::decode_source(const Uuid& asset) const {
  Result<db::PooledConnection, db::DbError> connection = pool_.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  Result<db::Statement, db::DbError> statement =
      (*connection)->prepare("SELECT kind, original_path, orientation FROM assets WHERE id = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_text(1, asset.to_string()); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  if (!*row) return make_unexpected("asset " + asset.to_string() + " not found");
  if (statement->column_text(0) == "video") return make_unexpected(std::string("cannot decode a video as an image"));
  // The path comes from a catalogue that other computers feed: only a plain path under the root.
  Result<std::filesystem::path, LibraryError> path = library_path_resolve_checked(root_, statement->column_text(1));
  if (!path) return make_unexpected(path.error().message());
  const std::int64_t orientation = statement->column_optional_int64(2).value_or(1);
  return ThumbDecodeSource{*path, orientation >= 1 && orientation <= 8 ? static_cast<std::uint32_t>(orientation) : 1u};
}

}  // namespace quillory
