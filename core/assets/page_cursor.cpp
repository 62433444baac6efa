/*
 * Reads and writes page cursors of the form "number|uuid" and bounds the page size. The three
 * parsers share one splitter and differ in their error texts and in whether the number may be left
 * empty. An empty number stands for an undated asset and is accepted for the capture time cursor
 * alone. The two formatters write what the parsers read back.
 */
#include "core/assets/page_cursor.h"

#include <algorithm>
#include <charconv>

#include "core/assets/assets.h"

namespace quillory {
namespace {

struct CursorMessages {
  std::string_view malformed;
  std::string_view not_integer;
  std::string_view bad_id;
};

constexpr CursorMessages kTimeMessages{"malformed page cursor", "page cursor capture_time is not an integer",
                                       "page cursor id is not a UUID"};
constexpr CursorMessages kRecentsMessages{"malformed recents page cursor",
                                          "recents cursor imported_at is not an integer",
                                          "recents cursor id is not a UUID"};
constexpr CursorMessages kDeletedMessages{"malformed deleted page cursor",
                                          "deleted cursor deleted_at is not an integer",
                                          "deleted cursor id is not a UUID"};

// An optional single sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> signed_decimal(std::string_view text) {
  // std::from_chars takes a minus but no plus, so the plus is removed by hand. A digit must follow
  // it, or "+-5" would pass as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number out of range sets the error code, and trailing text as in "12x" stops the parse
  // before the end; both are rejected.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct CursorParts {
  std::optional<std::int64_t> left;  // none: the left part was empty
  Uuid id;
};

Result<CursorParts, LibraryError> cursor_split(std::string_view text, const CursorMessages& messages) {
  // Splits at the first bar, so a further bar becomes part of the id text.
  const auto bar = text.find('|');
  if (bar == std::string_view::npos) return make_unexpected(invalid_data(std::string(messages.malformed)));
  const std::string_view left = text.substr(0, bar);
  CursorParts parts;
  if (!left.empty()) {
    // The number is judged before the id, so a cursor wrong in both reports the number.
    parts.left = signed_decimal(left);
    if (!parts.left) return make_unexpected(invalid_data(std::string(messages.not_integer)));
  }
  std::optional<Uuid> id = Uuid::parse(text.substr(bar + 1));
  if (!id) return make_unexpected(invalid_data(std::string(messages.bad_id)));
  parts.id = *id;
  return parts;
}

// Rules out an empty number before splitting, which is why the number can be dereferenced at the
// end. A text without a bar passes that first check and is reported as malformed by the splitter.
Result<TimestampCursor, LibraryError> timestamp_cursor_parse(std::string_view text, const CursorMessages& messages) {
  const auto bar = text.find('|');
  // The time is required: an empty left part is not an integer.
  if (bar == 0) return make_unexpected(invalid_data(std::string(messages.not_integer)));
  auto parts = cursor_split(text, messages);
  if (!parts) return make_unexpected(parts.error());
  return TimestampCursor{*parts->left, parts->id};
}

}  // namespace

Result<TimeCursor, LibraryError> page_cursor_parse(std::string_view text) {
  auto parts = cursor_split(text, kTimeMessages);
  if (!parts) return make_unexpected(parts.error());
  return TimeCursor{parts->left, parts->id};
}

Result<TimestampCursor, LibraryError> recents_cursor_parse(std::string_view text) {
  return timestamp_cursor_parse(text, kRecentsMessages);
}

Result<TimestampCursor, LibraryError> deleted_cursor_parse(std::string_view text) {
  return timestamp_cursor_parse(text, kDeletedMessages);
}

// An undated asset gives "|" and the id, which page_cursor_parse reads back as no time.
std::string page_cursor_format(std::optional<std::int64_t> capture_time, const Uuid& id) {
  return (capture_time ? std::to_string(*capture_time) : std::string()) + "|" + id.to_string();
}

std::string timestamp_cursor_format(std::int64_t at_ms, const Uuid& id) {
  return std::to_string(at_ms) + "|" + id.to_string();
}

// Clamps in 64 bits before narrowing, so a request for 4294967296 becomes the maximum and is not
// cut to 0. A request for 0 becomes 1.
std::uint32_t effective_page_limit(std::optional<std::uint64_t> requested) {
  const std::uint64_t limit = requested.value_or(kDefaultPageLimit);
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(limit, 1, kMaxPageLimit));
}

}  // namespace quillory
