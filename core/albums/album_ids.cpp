/*
 * Turns UUID text into Uuid values, one at a time or as a whole list that fails at its first bad
 * entry.
 */
#include "core/albums/album_ids.h"

#include "core/base/json_io.h"

namespace quillory {

Result<Uuid, std::string> uuid_text_parse(std::string_view text) {
  if (std::optional<Uuid> id = Uuid::parse(text)) return *id;
  // The refused text is quoted as a JSON string, so quotes and control characters in it arrive
  // escaped.
  return make_unexpected(
      "invalid uuid: expected 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces or with a "
      "urn:uuid: prefix, found " +
      json_write_compact(Json(std::string(text))));
}

Result<std::vector<Uuid>, std::string> uuid_list_parse(std::span<const std::string> texts) {
  std::vector<Uuid> ids;
  ids.reserve(texts.size());
  for (const std::string& text : texts) {
    auto id = uuid_text_parse(text);
    if (!id) return make_unexpected(std::move(id.error()));
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace quillory
