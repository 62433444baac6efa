#pragma once
// The answer of the text and tag searches: a page of matching photos and three groups of names,
// with the file name and folder of every photo so that the interface can label the hits.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/assets/asset_pages.h"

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

}  // namespace quillory
