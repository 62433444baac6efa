#include "core/faces/crop_backfill.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/actions/asset_decode.h"
#include "core/base/overloaded.h"
#include "core/compute/task.h"
#include "core/faces/face_crop_file.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/people/graph/people_rows.h"

namespace quillory {
namespace {

constexpr std::string_view kLogTarget = "quillory::face_crops";

std::uint32_t saturated(std::uint64_t count) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// The crops of one photo; each failure is logged and the next face follows.
std::uint32_t write_asset_crops(const std::filesystem::path& root, const DecodedImage& image, const CropAsset& asset) {
  const CropImage view{image.pixels, image.width, image.height, 4};
  std::uint64_t present = 0;
  for (const CropFace& face : asset.faces) {
    auto written = face_crop_write(root, view, asset.hash, face.face, face.box);
    if (written) {
      ++present;
    } else {
      log_warn(kLogTarget, "face crop backfill: write failed",
               {{"face_id", face.face.to_string()}, {"error", written.error().message()}});
    }
  }
  return saturated(present);
}

bool raised(const CancelFlag& cancel) { return cancel->load(); }

// False when the job was cancelled while it waited for the user to leave the machine idle.
asio::awaitable<bool> give_way(const std::shared_ptr<BackgroundActivity>& activity, const CancelFlag& cancel) {
  if (raised(cancel)) co_return false;
  if (!activity) co_return true;
  for (YieldStatus status = background_yield_check(*activity); status.paused;
       status = background_yield_check(*activity)) {
    std::chrono::steady_clock::duration pause = kYieldCheckInterval;
    if (status.resumes_in) pause = std::min(pause, *status.resumes_in);
    co_await activity->clock().sleep_for(pause);
    if (raised(cancel)) co_return false;
  }
  co_return !raised(cancel);
}

}  // namespace

Json crop_backfill_event_json(const CropBackfillEvent& event) {
  return std::visit(Overloaded{
                        [](const CropBackfillEvent::Started& e) { return Json{{"type", "started"}, {"total", e.total}}; },
                        [](const CropBackfillEvent::Progress& e) {
                          return Json{{"type", "progress"}, {"done", e.done}, {"total", e.total}};
                        },
                        [](const CropBackfillEvent::Finished& e) {
                          return Json{{"type", "finished"}, {"generated", e.generated}, {"cancelled", e.cancelled}};
                        },
                        [](const CropBackfillEvent::Failed& e) { return Json{{"type", "failed"}, {"message", e.message}}; },
                    },
                    event.value);
}

asio::awaitable<Result<std::uint32_t, std::string>> face_crops_backfill(std::shared_ptr<Library> library,
                                                                      CancelFlag cancel,
                                                                      std::shared_ptr<BackgroundActivity> activity,
                                                                      CropBackfillSink sink) {
  auto select = [library] { return faces_missing_crops(library->pool, library->root); };
  TaskResult<Result<std::vector<CropAsset>, LibraryError>> selected = co_await run_blocking(std::move(select));
  std::string failure;
  if (!selected) failure = selected.error().text();
  else if (!*selected) failure = selected->error().message();
  if (!failure.empty()) {
    sink(CropBackfillEvent{CropBackfillEvent::Failed{failure}});
    co_return make_unexpected(std::move(failure));
  }
  std::vector<CropAsset> assets = std::move(**selected);
  const std::uint32_t total = saturated(assets.size());
  sink(CropBackfillEvent{CropBackfillEvent::Started{total}});
  std::uint64_t generated = 0;
  bool go_on = !assets.empty();
  if (go_on && activity) {
    const bool waited = co_await background_yield_wait(*activity, cancel);
    go_on = waited;
  }
  std::uint32_t done = 0;
  for (std::size_t index = 0; go_on && index < assets.size(); ++index) {
    const bool may_start = co_await give_way(activity, cancel);
    if (!may_start) break;
    const CropAsset& asset = assets[index];
    ImageResult image = co_await decode_asset_image_scaled(library, asset.asset, crop_asset_decode_edge(asset));
    if (!image) {
      log_warn(kLogTarget, "face crop backfill: decode failed", {{"asset_id", asset.asset.to_string()}, {"error", image.error()}});
    } else {
      auto write = [root = library->root, picture = std::move(*image), asset] {
        return write_asset_crops(root, picture, asset);
      };
      TaskResult<std::uint32_t> written = co_await run_blocking(std::move(write));
      if (written) generated += *written;
    }
    done = saturated(std::uint64_t{done} + 1);
    sink(CropBackfillEvent{CropBackfillEvent::Progress{done, total}});
  }
  const std::uint32_t count = saturated(generated);
  sink(CropBackfillEvent{CropBackfillEvent::Finished{count, raised(cancel)}});
  co_return count;
}

namespace {

constexpr std::string_view kSelect =
    "SELECT f.id, f.asset_id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, a.original_hash FROM faces f "
    "JOIN assets a ON a.id = f.asset_id ORDER BY f.asset_id ASC, f.id ASC";

// A box value as a number; NULL reads as 0, text or bytes are no number.
Result<double, LibraryError> box_value(const db::Statement& row, int column) {
  switch (row.column_type(column)) {
    case db::ColumnType::Null:
      return 0.0;
    case db::ColumnType::Integer:
    case db::ColumnType::Real:
      return row.column_double(column);
    default:
      return make_unexpected(LibraryError::database("face box column " + std::string(row.column_name(column)) +
                                                    " holds a value that is not a number"));
  }
}

}  // namespace

Result<std::vector<CropAsset>, LibraryError> faces_missing_crops(const db::Pool& pool,
                                                                 const std::filesystem::path& root) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto rows = library_sql::prepare(**connection, kSelect);
  if (!rows) return make_unexpected(rows.error());
  std::vector<CropAsset> assets;
  for (;;) {
    auto more = library_sql::step(*rows);
    if (!more) return make_unexpected(more.error());
    if (!*more) return assets;
    auto face = stored_uuid_parse("faces.id", rows->column_text_view(0));
    if (!face) return make_unexpected(face.error());
    std::optional<ContentHash> hash;
    if (rows->column_type(6) == db::ColumnType::Blob) hash = ContentHash::from_bytes(rows->column_blob(6));
    if (!hash || face_crop_path_if_exists(root, *hash, *face)) continue;
    auto asset = stored_uuid_parse("faces.asset_id", rows->column_text_view(1));
    if (!asset) return make_unexpected(asset.error());
    CropFace crop{*face, {}};
    double* const box[] = {&crop.box.x, &crop.box.y, &crop.box.w, &crop.box.h};
    for (int column = 2; column < 6; ++column) {
      auto value = box_value(*rows, column);
      if (!value) return make_unexpected(value.error());
      *box[column - 2] = *value;
    }
    if (assets.empty() || assets.back().asset != *asset) assets.push_back(CropAsset{*asset, *hash, {}});
    assets.back().faces.push_back(crop);
  }
}

std::uint32_t crop_asset_decode_edge(const CropAsset& asset) {
  std::uint32_t edge = 0;
  for (const CropFace& face : asset.faces) edge = std::max(edge, crop_decode_edge(face.box));
  return edge;
}

}  // namespace quillory
