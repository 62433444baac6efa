#pragma once
// The codec of a track in the web's naming (RFC 6381), from its sample description box.
#include <optional>
#include <string>

#include "core/base/byte_window.h"

namespace quillory {

// The payload of an `stsd` box, without its header: the codec of its first entry, such as
// "avc1.64001F", "hvc1.1.6.L93.B0" or "mp4a.40.2"; an entry of another format gives its
// four-character code. None when the box holds no readable entry.
std::optional<std::string> quicktime_sample_codec(const ByteWindow& stsd);

}  // namespace quillory
