#include "core/search/search_results.h"

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/column_read.h"
#include "core/assets/json_append.h"
#include "core/assets/query_error.h"

namespace quillory {
namespace {

Result<std::vector<std::pair<Uuid, FileInfo>>, LibraryError> file_labels(const Library& library,
                                                                         const std::vector<Uuid>& ids) {
  std::vector<std::pair<Uuid, FileInfo>> files;
  if (ids.empty()) return files;
  std::string sql = "SELECT id, filename, original_path FROM assets WHERE id IN (";
  std::vector<std::string> texts;
  std::vector<library_sql::SqlParam> params;
  texts.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    sql += (i == 0 ? "?" : ",?") + std::to_string(i + 1);
    texts.push_back(ids[i].to_string());
  }
  sql += ")";
  for (const std::string& text : texts) params.emplace_back(std::string_view(text));
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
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
    if (read.failure()) return make_unexpected(*read.failure());
    const std::optional<Uuid> parsed = Uuid::parse(id);
    if (!parsed) return make_unexpected(invalid_data("assets.id is not a UUID"));
    const std::size_t slash = path.rfind('/');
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

Result<std::pair<AssetsPage, std::vector<std::pair<Uuid, FileInfo>>>, std::string> search_page_attach_files(
    const Library& library, std::vector<AssetRow> rows, std::optional<std::string> next_cursor) {
  std::vector<Uuid> ids;
  ids.reserve(rows.size());
  for (const AssetRow& row : rows) ids.push_back(row.id);
  auto thumbs = thumbs_for_assets(library, ids);
  if (!thumbs) return make_unexpected(thumbs.error().message());
  auto files = file_labels(library, ids);
  if (!files) return make_unexpected(files.error().message());
  AssetsPage page{std::move(rows), std::move(next_cursor), std::move(*thumbs)};
  return std::pair(std::move(page), std::move(*files));
}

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

}  // namespace quillory
