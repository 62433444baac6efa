#pragma once
// The ids a page puts in its frames (calls and progress channels), and the id of a call frame
// that cannot be read as a whole, so that such a call can still be answered.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/json_io.h"

namespace quillory::shell {

// A page's numbers are doubles: beyond 2^53 - 1 two ids the program tells apart may be one
// number to the page, so only integers within that bound are taken as ids.
inline constexpr std::int64_t kLargestFrameId = 9'007'199'254'740'991;

// The id, when the value is an integer within ±kLargestFrameId.
std::optional<std::int64_t> frame_id_read(const Json& value);

// "a call id must be an integer from -9007199254740991 to 9007199254740991".
std::string_view call_id_rule();

// The top-level "id" members of a frame that the strict reader refused, as they were written and
// each once: read up to the first fault (text after a complete value is ignored). A frame that
// repeats its id is answered under each id it gives, since the page may wait on any of them.
std::vector<Json> unreadable_frame_ids(std::string_view text);

}  // namespace quillory::shell
