#pragma once
// The members of a smart album, computed on request: one page in the order of the all-assets
// grid (dated newest first, ties by id, then undated by id) continued by the same time cursor,
// and the number of matches. Every live asset can match, missing originals included; nothing
// is written.
#include <cstdint>
#include <optional>
#include <string>

#include "core/albums/smart_rule.h"
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/assets/asset_pages.h"

namespace quillory {

struct Library;

struct SmartAlbumError {
  enum class Kind { Compile, Library, Thumbs };
  Kind kind = Kind::Library;
  SmartRuleError compile{SmartRuleErrorKind::EmptyGroup};  // Compile only
  LibraryError library;                                   // Library and Thumbs
  // "rule compile failed: ...", "library error: ..." or, for the thumbnail lookup, the
  // library error's text alone.
  std::string message() const;
};

Result<AssetsPage, SmartAlbumError> smart_album_page(const Library& library, const SmartRule& rule,
                                                     const std::optional<std::string>& cursor,
                                                     std::optional<std::uint64_t> limit);

Result<std::int64_t, SmartAlbumError> smart_album_count(const Library& library, const SmartRule& rule);

}  // namespace quillory
