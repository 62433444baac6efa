#include "core/search/search_groups.h"

#include <string>
#include <vector>

#include "core/assets/asset_row.h"
#include "core/assets/assets.h"
#include "core/assets/column_read.h"
#include "core/base/json_io.h"
#include "core/db/sql.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/places/place_finder.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

constexpr std::string_view kPeople =
    "SELECT p.id, p.name, (SELECT COUNT(*) FROM faces f WHERE f.person_id = p.id) AS face_count FROM people p "
    "WHERE p.name IS NOT NULL AND p.hidden = 0 AND p.retired = 0 AND search_lower(p.name) LIKE ?1 ESCAPE '\\' "
    "ORDER BY face_count DESC, p.name ASC LIMIT ?2";

// The number of live assets at each place is kept by triggers. A place is also found by its
// country's name in another language (?3: the English names, as places are named).
constexpr std::string_view kPlaces =
    "SELECT place, assets AS asset_count FROM place_live_counts WHERE assets > 0 AND "
    "(search_lower(place) LIKE ?1 ESCAPE '\\' OR search_place_country(place) IN (SELECT value FROM json_each(?3))) "
    "ORDER BY asset_count DESC, place ASC LIMIT ?2";

// The count of an album's present members that name an asset is kept by triggers.
constexpr std::string_view kAlbums =
    "SELECT id, name, kind, COALESCE((SELECT c.assets FROM album_asset_counts c WHERE c.album_id = albums.id), 0) "
    "AS asset_count FROM albums "
    "WHERE name IS NOT NULL AND deleted = 0 AND search_lower(name) LIKE ?1 ESCAPE '\\' "
    "ORDER BY asset_count DESC, name ASC LIMIT ?2";

// The English names of the countries and territories that some language of the interface names
// with the lower-cased query in the name, as a JSON array: "deutschland" gives ["Germany"].
std::string countries_named(std::string_view lowered) {
  struct Country {
    std::string english;
    std::vector<std::string> lowered_names;
  };
  static const std::vector<Country> countries = [] {
    std::vector<Country> all;
    for (const std::vector<std::string>& names : builtin_place_finder().country_name_lists()) {
      Country country{names.front(), {}};
      for (const std::string& name : names) country.lowered_names.push_back(search_lower(name));
      all.push_back(std::move(country));
    }
    return all;
  }();
  Json named = Json::array();
  for (const Country& country : countries) {
    for (const std::string& name : country.lowered_names) {
      if (name.find(lowered) == std::string::npos) continue;
      named.push_back(country.english);
      break;
    }
  }
  return json_write_compact(named);
}

// Runs one group's statement with the query's pattern, the limit and, when the group has one,
// its third value made from the lower-cased query, decoding each row; an empty query runs
// nothing.
template <class Hit, class Decode>
Result<std::vector<Hit>, LibraryError> group_rows(const Library& library, std::string_view sql, std::string_view query,
                                                  std::int64_t limit, Decode decode,
                                                  std::string (*third_of)(std::string_view lowered) = nullptr) {
  std::vector<Hit> hits;
  const std::string_view trimmed = search_trim(query);
  if (trimmed.empty()) return hits;
  const std::string lowered = search_lower(trimmed);
  const std::string pattern = db::like_contains(lowered);
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  if (auto registered = search_functions_register(**connection); !registered) return make_unexpected(registered.error());
  const std::string third = third_of ? third_of(lowered) : std::string();
  auto statement = third_of ? prepare_bound(**connection, sql, {std::string_view(pattern), limit, std::string_view(third)})
                            : prepare_bound(**connection, sql, {std::string_view(pattern), limit});
  if (!statement) return make_unexpected(statement.error());
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return hits;
    auto hit = decode(*statement);
    if (!hit) return make_unexpected(hit.error());
    hits.push_back(std::move(*hit));
  }
}

Result<Uuid, LibraryError> id_of(ColumnReads& read, const char* message) {
  const std::string text = read.get(0, read_text);
  if (read.failure()) return make_unexpected(*read.failure());
  const std::optional<Uuid> id = Uuid::parse(text);
  if (!id) return make_unexpected(invalid_data(message));
  return *id;
}

Result<PersonHit, LibraryError> person_decode(const db::Statement& statement) {
  ColumnReads read(statement);
  auto id = id_of(read, "people.id is not a UUID");
  if (!id) return make_unexpected(id.error());
  PersonHit hit{*id, read.get(1, read_optional_text).value_or(""), read.get(2, read_int)};
  if (read.failure()) return make_unexpected(*read.failure());
  return hit;
}

Result<PlaceHit, LibraryError> place_decode(const db::Statement& statement) {
  ColumnReads read(statement);
  PlaceHit hit{read.get(0, read_text), read.get(1, read_int)};
  if (read.failure()) return make_unexpected(*read.failure());
  return hit;
}

Result<AlbumHit, LibraryError> album_decode(const db::Statement& statement) {
  ColumnReads read(statement);
  auto id = id_of(read, "albums.id is not a UUID");
  if (!id) return make_unexpected(id.error());
  AlbumHit hit{*id, read.get(1, read_optional_text).value_or(""), read.get(2, read_optional_text).value_or("manual"),
               read.get(3, read_int)};
  if (read.failure()) return make_unexpected(*read.failure());
  return hit;
}

}  // namespace

Result<std::vector<PersonHit>, LibraryError> search_people(const Library& library, std::string_view query,
                                                           std::int64_t limit) {
  return group_rows<PersonHit>(library, kPeople, query, limit, person_decode);
}

Result<std::vector<PlaceHit>, LibraryError> search_places(const Library& library, std::string_view query,
                                                          std::int64_t limit) {
  return group_rows<PlaceHit>(library, kPlaces, query, limit, place_decode, countries_named);
}

Result<std::vector<AlbumHit>, LibraryError> search_albums(const Library& library, std::string_view query,
                                                          std::int64_t limit) {
  return group_rows<AlbumHit>(library, kAlbums, query, limit, album_decode);
}

}  // namespace quillory
