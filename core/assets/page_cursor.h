#pragma once
// Keyset positions of the paged grids, as opaque text the interface hands back: a left part,
// one "|" and the last row's id. The time cursor's left part is the capture time (empty for an
// undated row); the recents and trash cursors carry the import and trash times.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct TimeCursor {
  std::optional<std::int64_t> capture_time;  // none: the last row was undated
  Uuid id;
};

struct TimestampCursor {
  std::int64_t at_ms = 0;
  Uuid id;
};

Result<TimeCursor, LibraryError> page_cursor_parse(std::string_view text);
Result<TimestampCursor, LibraryError> recents_cursor_parse(std::string_view text);
Result<TimestampCursor, LibraryError> deleted_cursor_parse(std::string_view text);

std::string page_cursor_format(std::optional<std::int64_t> capture_time, const Uuid& id);
std::string timestamp_cursor_format(std::int64_t at_ms, const Uuid& id);

// The page size a request asks for: 200 when absent, at least 1, at most 1000.
inline constexpr std::uint32_t kDefaultPageLimit = 200;
inline constexpr std::uint32_t kMaxPageLimit = 1000;
std::uint32_t effective_page_limit(std::optional<std::uint64_t> requested);

}  // namespace quillory
