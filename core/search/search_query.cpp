#include "core/search/search_query.h"

#include <optional>

#include "core/assets/snapshot_workers.h"
#include "core/search/search_groups.h"
#include "core/search/search_photos.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

Status<std::string> photos_group(const Library& library, std::string_view query, SearchResults& results) {
  auto photos = search_photos(library, query, kSearchGroupLimit);
  if (!photos) return make_unexpected(photos.error().message());
  auto attached = search_page_attach_files(library, std::move(photos->rows), std::move(photos->next_cursor));
  if (!attached) return make_unexpected(std::move(attached.error()));
  results.photos = std::move(attached->first);
  results.files = std::move(attached->second);
  return {};
}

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
  run_on_threads(2, [&](std::size_t i) {
    done[i] = i == 0 ? photos_group(library, query, results) : name_groups(library, query, results);
  });
  for (const auto& status : done) {
    if (!*status) return make_unexpected(status->error());
  }
  return results;
}

}  // namespace quillory
