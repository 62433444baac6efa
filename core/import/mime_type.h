#pragma once
// The MIME type the catalogue records for an imported file.
#include <string_view>

#include "core/decode/media_decoder.h"

namespace quillory {

// JPEG and PNG share a format, so the first bytes tell them apart; videos go by extension.
std::string_view mime_type_for(SourceFormat format, Bytes head, std::string_view file_name);

}  // namespace quillory
