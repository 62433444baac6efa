#include "core/housekeeping/media_types_backfill.h"

#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "core/base/ascii.h"
#include "core/base/io_error.h"
#include "core/compute/task.h"
#include "core/db/transaction.h"
#include "core/derived/export.h"
#include "core/derived/ingest.h"
#include "core/derived/media_pass.h"
#include "core/exif/exif_data.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/library/library.h"
#include "core/library/scan_status.h"
#include "core/media_types/classify.h"
#include "core/observability/log.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {
namespace {

constexpr std::string_view kReservedPrefix = "[reserved custom rendered ";

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> custom_rendered_from(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "normal process") return 0;
  if (*text == "custom process") return 1;
  const std::string_view t(*text);
  if (t.size() < kReservedPrefix.size() + 1 || !t.starts_with(kReservedPrefix) || !t.ends_with("]")) {
    return std::nullopt;
  }
  std::string_view number = trim(t.substr(kReservedPrefix.size(), t.size() - kReservedPrefix.size() - 1));
  if (number.starts_with('+')) number.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<std::string> user_comment_from(const std::optional<std::string>& text) {
  if (!text || !text->starts_with("0x")) return std::nullopt;
  const std::string_view digits = std::string_view(*text).substr(2);
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit_value(digits[i]);
    const int low = hex_digit_value(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return exif_user_comment_text(bytes);
}

std::optional<std::uint32_t> edge_of(const std::optional<std::int64_t>& value) {
  if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

MediaProbeResult probe_video(const MediaBackfillRow& row, const std::filesystem::path& root) {
  MediaProbeResult result{row.id, {}, std::nullopt};
  std::optional<QuickTimeInfo> info;
  // The path may come from another computer's import, so it must stay inside the root.
  // It is opened below the root through no link: a folder replaced by a link leads nowhere.
  if (auto file = library_path_resolve_checked(root, row.original_path)) {
    if (auto opened = ReadOnlyFile::open_below(root, *file)) info = quicktime_read_file(*opened);
  }
  ClassifyInput input;
  input.is_video = true;
  input.filename = row.filename;
  QuickTimeHints hints;
  if (info) {
    hints = quicktime_capture_hints(*info);
    input.hints = &hints;
    result.movie = MovieFacts{info->duration_ms, info->width, info->height};
  }
  result.labels = media_types_classify(input);
  return result;
}

MediaProbeResult probe_photo(const MediaBackfillRow& row) {
  std::optional<std::string> make;
  std::optional<std::string> lens_model;
  std::optional<std::uint32_t> custom_rendered;
  std::optional<std::string> user_comment;
  if (row.exif_json) {
    auto parsed = json_parse_strict(*row.exif_json);
    if (parsed && parsed->is_object()) {
      make = exif_json_text(*parsed, "Primary.Make");
      lens_model = exif_json_text(*parsed, "Primary.LensModel");
      custom_rendered = custom_rendered_from(exif_json_text(*parsed, "Primary.CustomRendered"));
      user_comment = user_comment_from(exif_json_text(*parsed, "Primary.UserComment"));
    }
  }
  ClassifyInput input;
  input.filename = row.filename;
  input.width = edge_of(row.width);
  input.height = edge_of(row.height);
  if (row.mime_type) input.mime_type = *row.mime_type;
  if (make) input.make = *make;
  if (lens_model) input.lens_model = *lens_model;
  input.custom_rendered = custom_rendered;
  if (user_comment) input.user_comment = *user_comment;
  return MediaProbeResult{row.id, media_types_classify(input), std::nullopt};
}

Result<std::vector<MediaBackfillRow>, LibraryError> pending_rows(db::Connection& connection) {
  auto query = library_sql::prepare(connection,
      "SELECT a.id, a.kind, a.filename, a.mime_type, a.width, a.height, a.original_path, e.json "
      "FROM assets a LEFT JOIN exif e ON e.asset_id = a.id "
      "WHERE a.media_type_scan_status = " + scan_status::sql(scan_status::kPending) + " LIMIT ?1");
  if (!query) return make_unexpected(query.error());
  if (auto bound = library_sql::check(query->bind_int64(1, kMediaBackfillBatch)); !bound) return make_unexpected(bound.error());
  std::vector<MediaBackfillRow> rows;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return rows;
    rows.push_back(MediaBackfillRow{query->column_text(0), query->column_text(1), query->column_text(2),
                                    query->column_optional_text(3), query->column_optional_int64(4),
                                    query->column_optional_int64(5), query->column_text(6),
                                    query->column_optional_text(7)});
  }
}

Status<db::DbError> bind_optional(db::Statement& statement, int index, std::optional<std::int64_t> value) {
  return value ? statement.bind_int64(index, *value) : statement.bind_null(index);
}

Status<db::DbError> write_result(db::Connection& connection, const MediaProbeResult& result) {
  auto label = connection.prepare("INSERT OR IGNORE INTO asset_media_types (asset_id, media_type) VALUES (?1, ?2)");
  if (!label) return make_unexpected(label.error());
  Status<db::DbError> done;
  result.labels.for_each([&](MediaType type) {
    if (!done) return;
    label->reset();
    done = label->bind_text(1, result.asset_id);
    if (done) done = label->bind_text(2, media_type_token(type));
    if (done) done = label->run();
  });
  if (!done) return done;
  if (result.movie) {
    auto movie = connection.prepare(
        "UPDATE assets SET duration_ms = COALESCE(duration_ms, ?1), width = COALESCE(width, ?2), "
        "height = COALESCE(height, ?3) WHERE id = ?4");
    if (!movie) return make_unexpected(movie.error());
    const auto& facts = *result.movie;
    std::optional<std::int64_t> duration;
    if (facts.duration_ms && *facts.duration_ms <= std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
      duration = static_cast<std::int64_t>(*facts.duration_ms);
    }
    done = bind_optional(*movie, 1, duration);
    if (done) done = bind_optional(*movie, 2, facts.width);
    if (done) done = bind_optional(*movie, 3, facts.height);
    if (done) done = movie->bind_text(4, result.asset_id);
    if (done) done = movie->run();
    if (!done) return done;
  }
  auto mark = connection.prepare("UPDATE assets SET media_type_scan_status = " + scan_status::sql(scan_status::kScanned) +
                                 " WHERE id = ?1");
  if (!mark) return make_unexpected(mark.error());
  done = mark->bind_text(1, result.asset_id);
  if (done) done = mark->run();
  return done;
}

// One batch in one transaction: a batch is all or nothing, and repeating it is harmless.
Status<LibraryError> write_batch(const db::Pool& pool, const std::vector<MediaProbeResult>& results) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection));
  if (!transaction) return make_unexpected(transaction.error());
  for (const MediaProbeResult& result : results) {
    if (auto written = library_sql::check(write_result(**connection, result)); !written) return make_unexpected(written.error());
  }
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return {};
}

Result<std::vector<MediaBackfillRow>, LibraryError> next_batch(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return pending_rows(**connection);
}

LibraryError blocking_failure(const TaskFailure& failure) {
  return LibraryError::io("<media type backfill>", IoError::with_message(std::errc::io_error, failure.text()));
}

// The pending ids, on the blocking pool.
asio::awaitable<Result<std::vector<Uuid>, LibraryError>> pending_ids(const db::Pool& pool) {
  auto look = [pool] { return media_pass_pending_assets(pool); };
  auto pending = co_await run_blocking(std::move(look));
  if (!pending) co_return make_unexpected(blocking_failure(pending.error()));
  co_return std::move(*pending);
}


}  // namespace

std::optional<std::string> exif_json_text(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

MediaProbeResult media_types_probe_asset(const MediaBackfillRow& row, const std::filesystem::path& root) {
  if (row.kind == "video") return probe_video(row, root);
  return probe_photo(row);
}

namespace {

// Blocking: one batch read, probed and written; 0 when nothing is left.
Result<std::uint64_t, LibraryError> backfill_batch(const db::Pool& pool, const std::filesystem::path& root) {
  auto rows = next_batch(pool);
  if (!rows) return make_unexpected(rows.error());
  if (rows->empty()) return 0;
  std::vector<MediaProbeResult> results;
  results.reserve(rows->size());
  for (const MediaBackfillRow& row : *rows) results.push_back(media_types_probe_asset(row, root));
  if (auto written = write_batch(pool, results); !written) return make_unexpected(written.error());
  return results.size();
}

}  // namespace

asio::awaitable<Result<std::uint64_t, LibraryError>> media_types_backfill(db::Pool pool,
                                                                         std::filesystem::path root) {
  std::uint64_t marked = 0;
  for (;;) {
    auto batch = [pool, root] { return backfill_batch(pool, root); };
    auto done = co_await run_blocking(std::move(batch));
    if (!done) co_return make_unexpected(blocking_failure(done.error()));
    if (!*done) co_return make_unexpected(done->error());
    if (**done == 0) co_return marked;
    marked += **done;
  }
}

asio::awaitable<Status<LibraryError>> media_pass_run(std::shared_ptr<Library> library) {
  auto pending = co_await pending_ids(library->pool);
  if (!pending) co_return make_unexpected(pending.error());
  if (pending->empty()) co_return Status<LibraryError>{};
  // Types another computer classified already are taken over rather than worked out again.
  auto ingested = co_await derived_ingest(library, DerivedKind::MediaTypes);
  if (!ingested) co_return make_unexpected(ingested.error());
  pending = co_await pending_ids(library->pool);
  if (!pending) co_return make_unexpected(pending.error());
  if (pending->empty()) co_return Status<LibraryError>{};

  auto admitted = co_await ml_lease_acquire(*library, cancel_flag_new());
  if (!admitted) co_return make_unexpected(admitted.error());
  if (auto* holder = std::get_if<LeaseHolder>(&*admitted)) {
    log_info("quillory::media_types", "media types: another device is on it", {{"device", holder->device_name}});
    co_return Status<LibraryError>{};
  }
  MlJobGuard guard = std::get<MlJobGuard>(std::move(*admitted));
  auto marked = co_await media_types_backfill(library->pool, library->root);
  Status<LibraryError> outcome;
  if (!marked) {
    outcome = make_unexpected(marked.error());
  } else {
    auto exported = co_await derived_export_assets(library, DerivedKind::MediaTypes, std::move(*pending));
    if (!exported) outcome = make_unexpected(exported.error());
  }
  co_await ml_lease_release(std::move(guard));
  co_return outcome;
}

asio::awaitable<void> media_types_backfill_at_open(std::shared_ptr<Library> library) {
  auto done = co_await media_pass_run(std::move(library));
  if (!done) log_warn("quillory::media_types", "media type backfill failed", {{"error", done.error().message()}});
}

}  // namespace quillory
