#pragma once
// Identifiers as the interface sends them to album (and other) commands: any of the usual UUID
// text forms, refused with "invalid uuid: " and what is wrong.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

Result<Uuid, std::string> uuid_text_parse(std::string_view text);

// All ids in order, or the failure of the first that does not parse.
Result<std::vector<Uuid>, std::string> uuid_list_parse(std::span<const std::string> texts);

}  // namespace quillory
