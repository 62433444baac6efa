/*
 * Runs the two kinds of library search and shapes their answer. A typed query is bounded, then
 * read by two tasks side by side, one for photos and one for people, places and albums, both
 * filling one SearchResults. A tag search instead builds one statement that finds the assets
 * carrying all the given labels. Both send their photo rows through search_page_attach_files,
 * which adds thumbnails and file labels, and search_results_to_json turns the result into the
 * reply. Library errors become plain message strings on the way out.
 */
#include "core/search/search.h"

#include <algorithm>
#include <optional>

#include "core/assets/asset_row.h"
#include "core/assets/assets.h"
#include "core/assets/column_read.h"
#include "core/assets/snapshot_workers.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/search/search_groups.h"
#include "core/search/search_photos.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

// Reads filename and folder for the given assets with one IN query, then puts them back in the
// order of ids, since SQL promises no order here. An id without a row is left out of the answer.
Result<std::vector<std::pair<Uuid, FileInfo>>, LibraryError> file_labels(const Library& library,
                                                                         const std::vector<Uuid>& ids) {
  std::vector<std::pair<Uuid, FileInfo>> files;
  if (ids.empty()) return files;
  std::string sql = "SELECT id, filename, original_path FROM assets WHERE id IN (";
  std::vector<std::string> texts;
  std::vector<library_sql::SqlParam> params;
  texts.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Three ids give "?1,?2,?3"; only placeholders enter the SQL, while the ids themselves are
    // bound below.
    sql += (i == 0 ? "?" : ",?") + std::to_string(i + 1);
    texts.push_back(ids[i].to_string());
  }
  sql += ")";
  // The parameters are views into texts, so they are made only after it has stopped growing, and
  // texts must stay alive while the statement is in use.
  for (const std::string& text : texts) params.emplace_back(std::string_view(text));
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare(**connection, sql);
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::bind(*statement, params); !bound) return make_unexpected(bound.error());
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) break;
    ColumnReads read(*statement);
    const std::string id = read.get(0, read_text);
    std::string filename = read.get(1, read_text);
    const std::string path = read.get(2, read_text);
    // One check covers the three reads above, and it comes before their values are used.
    if (read.failure()) return make_unexpected(*read.failure());
    const std::optional<Uuid> parsed = Uuid::parse(id);
    if (!parsed) return make_unexpected(invalid_data("assets.id is not a UUID"));
    const std::size_t slash = path.rfind('/');
    // The folder is the path up to its last slash: "/a/b/c.jpg" gives "/a/b". A path without a
    // slash, or with only a leading one, gives an empty folder.
    files.emplace_back(*parsed, FileInfo{std::move(filename), slash == std::string::npos ? "" : path.substr(0, slash)});
  }
  // In the page's order, so the answer reads like the page.
  std::vector<std::pair<Uuid, FileInfo>> ordered;
  ordered.reserve(files.size());
  for (const Uuid& id : ids) {
    for (auto& file : files) {
      if (file.first == id) {
        ordered.push_back(std::move(file));
        break;
      }
    }
  }
  return ordered;
}

}  // namespace

// Completes a page of rows with thumbnails and file labels. Either lookup failing fails the whole
// page, so no half-filled page is returned.
Result<std::pair<AssetsPage, std::vector<std::pair<Uuid, FileInfo>>>, std::string> search_page_attach_files(
    const Library& library, std::vector<AssetRow> rows, std::optional<std::string> next_cursor) {
  std::vector<Uuid> ids;
  ids.reserve(rows.size());
  for (const AssetRow& row : rows) ids.push_back(row.id);
  auto thumbs = thumbs_for_assets(library, ids);
  if (!thumbs) return make_unexpected(thumbs.error().message());
  auto files = file_labels(library, ids);
  if (!files) return make_unexpected(files.error().message());
  // The rows are moved only here, after their ids were copied for both lookups.
  AssetsPage page{std::move(rows), std::move(next_cursor), std::move(*thumbs)};
  return std::pair(std::move(page), std::move(*files));
}

// Writes every group even when it has no hits, as an empty array, or an empty object for files, so
// a reader finds the same keys after a tag search as after a typed one. Files are keyed by asset
// id.
Json search_results_to_json(const SearchResults& results) {
  Json out = Json::object();
  out["photos"] = assets_page_json(results.photos);
  Json people = Json::array();
  for (const PersonHit& hit : results.people) {
    people.push_back(Json{{"id", hit.id.to_string()}, {"name", hit.name}, {"face_count", hit.face_count}});
  }
  out["people"] = std::move(people);
  Json places = Json::array();
  for (const PlaceHit& hit : results.places) places.push_back(Json{{"place", hit.place}, {"asset_count", hit.asset_count}});
  out["places"] = std::move(places);
  Json albums = Json::array();
  for (const AlbumHit& hit : results.albums) {
    albums.push_back(Json{{"id", hit.id.to_string()}, {"name", hit.name}, {"kind", hit.kind}, {"asset_count", hit.asset_count}});
  }
  out["albums"] = std::move(albums);
  Json files = Json::object();
  for (const auto& [id, file] : results.files) {
    json_append_unique(files, id.to_string(), Json{{"filename", file.filename}, {"folder", file.folder}});
  }
  out["files"] = std::move(files);
  return out;
}

namespace {

// Writes only the photos and files of the results. search_query_run runs this beside name_groups
// on the same object without a lock, so the two must keep to separate fields.
Status<std::string> photos_group(const Library& library, std::string_view query, SearchResults& results) {
  auto photos = search_photos(library, query, kSearchGroupLimit);
  if (!photos) return make_unexpected(photos.error().message());
  auto attached = search_page_attach_files(library, std::move(photos->rows), std::move(photos->next_cursor));
  if (!attached) return make_unexpected(std::move(attached.error()));
  results.photos = std::move(attached->first);
  results.files = std::move(attached->second);
  return {};
}

// Writes only people, places and albums, read one after another; the first failure ends the task.
Status<std::string> name_groups(const Library& library, std::string_view query, SearchResults& results) {
  auto people = search_people(library, query, kSearchGroupLimit);
  if (!people) return make_unexpected(people.error().message());
  results.people = std::move(*people);
  auto places = search_places(library, query, kSearchGroupLimit);
  if (!places) return make_unexpected(places.error().message());
  results.places = std::move(*places);
  auto albums = search_albums(library, query, kSearchGroupLimit);
  if (!albums) return make_unexpected(albums.error().message());
  results.albums = std::move(*albums);
  return {};
}

}  // namespace

Result<SearchResults, std::string> search_query_run(const Library& library, std::string_view typed) {
  const std::string_view query = search_query_bound(typed);
  SearchResults results;
  // The name groups are read beside the photos, which take most of a keystroke's time.
  std::optional<Status<std::string>> done[2];
  // Each task sets its own slot of done, and the slots are read right after this call, so both
  // tasks must have finished when it returns.
  run_on_threads(2, [&](std::size_t i) {
    done[i] = i == 0 ? photos_group(library, query, results) : name_groups(library, query, results);
  });
  // The photos' status comes first, so its message is the one returned when both tasks fail. One
  // failure discards the other task's results.
  for (const auto& status : done) {
    if (!*status) return make_unexpected(status->error());
  }
  return results;
}

namespace {

// Keeps first appearances in order: "sea", "Sea", "sea" becomes "sea", "Sea". The views point into
// labels, which must outlive them.
std::vector<std::string_view> distinct(const std::vector<std::string>& labels) {
  std::vector<std::string_view> kept;
  for (const std::string& label : labels) {
    if (std::find(kept.begin(), kept.end(), label) == kept.end()) kept.emplace_back(label);
  }
  return kept;
}

}  // namespace

// Selects the assets that carry all n labels. For n = 2 it ends in "IN (?1, ?2) GROUP BY asset_id
// HAVING COUNT(*) = 2". The labels bound must be distinct, since a repeated one would raise the
// required count without matching another row. Numbering starts at ?1, so an enclosing statement
// must bind the labels first.
std::string tag_filter_subquery(std::size_t n) {
  std::string sql = "SELECT asset_id FROM asset_tags WHERE label_id IN (";
  for (std::size_t i = 1; i <= n; ++i) sql += (i == 1 ? "?" : ", ?") + std::to_string(i);
  return sql + ") GROUP BY asset_id HAVING COUNT(*) = " + std::to_string(n);
}

namespace {

// Equal labels count once (exact bytes, case matters); no labels, no rows and no statement.
Result<std::vector<AssetRow>, LibraryError> search_photos_by_tags(const Library& library,
                                                                  const std::vector<std::string>& labels,
                                                                  std::size_t limit) {
  const std::vector<std::string_view> kept = distinct(labels);
  if (kept.empty()) return std::vector<AssetRow>();
  // Dated photos come first because "capture_time IS NULL" sorts as 0 for them and 1 for the rest;
  // then newest first, with the id settling ties so the order is repeatable.
  const std::string sql = "SELECT " + std::string(kAssetRowColumns) +
                          " FROM assets a WHERE a.deleted_at IS NULL AND a.id IN (" + tag_filter_subquery(kept.size()) +
                          ") ORDER BY a.capture_time IS NULL, a.capture_time DESC, a.id ASC LIMIT " +
                          std::to_string(limit);
  // Binding the same distinct list whose size built the subquery keeps values and placeholders
  // equal in number.
  std::vector<library_sql::SqlParam> params(kept.begin(), kept.end());
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return asset_rows_query(**connection, sql, params);
}

}  // namespace

// Fills only photos and files; people, places and albums keep their defaults. An empty label list
// yields a page without rows.
Result<SearchResults, std::string> search_tags_run(const Library& library, const std::vector<std::string>& labels) {
  auto rows = search_photos_by_tags(library, labels, kTagSearchLimit);
  if (!rows) return make_unexpected(rows.error().message());
  // Never a cursor: the tag search shows one page.
  auto attached = search_page_attach_files(library, std::move(*rows), std::nullopt);
  if (!attached) return make_unexpected(std::move(attached.error()));
  SearchResults results;
  results.photos = std::move(attached->first);
  results.files = std::move(attached->second);
  return results;
}

}  // namespace quillory
