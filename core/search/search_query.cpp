#include "core/search/search_query.h"

#include "core/search/search_groups.h"
#include "core/search/search_photos.h"

namespace quillory {

Result<SearchResults, std::string> search_query_run(const Library& library, std::string_view query) {
  auto photos = search_photos(library, query, kSearchGroupLimit);
  if (!photos) return make_unexpected(photos.error().message());
  auto attached = search_page_attach_files(library, std::move(photos->rows), std::move(photos->next_cursor));
  if (!attached) return make_unexpected(std::move(attached.error()));
  SearchResults results;
  results.photos = std::move(attached->first);
  results.files = std::move(attached->second);
  auto people = search_people(library, query, kSearchGroupLimit);
  if (!people) return make_unexpected(people.error().message());
  results.people = std::move(*people);
  auto places = search_places(library, query, kSearchGroupLimit);
  if (!places) return make_unexpected(places.error().message());
  results.places = std::move(*places);
  auto albums = search_albums(library, query, kSearchGroupLimit);
  if (!albums) return make_unexpected(albums.error().message());
  results.albums = std::move(*albums);
  return results;
}

}  // namespace quillory
