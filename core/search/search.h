#pragma once
// Search: the search field's text made a full-text expression, the photos ranked as the text
// index ranks them, the name groups (people, places, albums) and the search by scene tags.
// Uses the library and the asset reads.
//
// The answer of the text and tag searches: a page of matching photos and three groups of names,
// with the file name and folder of every photo so that the interface can label the hits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets/asset_pages.h"
#include "core/assets/asset_row.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

struct PersonHit {
  Uuid id;
  std::string name;
  std::int64_t face_count = 0;  // faces on any asset, trashed ones included
  bool operator==(const PersonHit&) const = default;
};

struct PlaceHit {
  std::string place;  // exactly as stored
  std::int64_t asset_count = 0;
  bool operator==(const PlaceHit&) const = default;
};

struct AlbumHit {
  Uuid id;
  std::string name;
  std::string kind;  // as stored; "manual" when absent
  std::int64_t asset_count = 0;
  bool operator==(const AlbumHit&) const = default;
};

struct FileInfo {
  std::string filename;
  std::string folder;  // the stored path before its last "/"; empty in the library root
  bool operator==(const FileInfo&) const = default;
};

struct SearchResults {
  AssetsPage photos;
  std::vector<PersonHit> people;
  std::vector<PlaceHit> places;
  std::vector<AlbumHit> albums;
  std::vector<std::pair<Uuid, FileInfo>> files;  // one entry per photo
};

// The page's thumbnails and the file labels of its rows, each from one statement.
Result<std::pair<AssetsPage, std::vector<std::pair<Uuid, FileInfo>>>, std::string> search_page_attach_files(
    const Library& library, std::vector<AssetRow> rows, std::optional<std::string> next_cursor);

Json search_results_to_json(const SearchResults& results);

// The search field's answer: photos, people, places and albums, at most 12 of each, with the file
// labels of the photos. The first failing step ends it; nothing partial is returned.

inline constexpr std::int64_t kSearchGroupLimit = 12;

// The error is the display text of the first failure.
Result<SearchResults, std::string> search_query_run(const Library& library, std::string_view query);

// Searching by scene tags: the live assets that carry every selected label, newest capture first,
// answered in the text search's form with empty name groups.

inline constexpr std::size_t kTagSearchLimit = 60;

// The ids of the assets carrying all of n labels (n at least 1), bound first as ?1 to ?n.
std::string tag_filter_subquery(std::size_t n);

// The error is the display text of the first failure.
Result<SearchResults, std::string> search_tags_run(const Library& library, const std::vector<std::string>& labels);

}  // namespace quillory
