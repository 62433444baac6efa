#pragma once
// Whether scene tags can run in this build, and following a change of the built-in label
// vectors. Tags from a scene model nobody published or from stand-in vectors would be stored,
// searched and shared as if they meant something, so none are made from them; tags that older
// vectors made are cleared and their assets tagged again once other vectors arrive.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/library/library.h"
#include "core/tags/tag_store.h"

namespace quillory {

// Why tagging is not available in this build, in a plain sentence; none when it is.
std::optional<std::string> tag_unavailable_reason();

// The version of the built-in label vectors: their digest in the model file table.
std::string tag_vectors_version();

// The device setting that keeps the version of the vectors the library's tags were made with.
inline constexpr std::string_view kTagVectorsSetting = "tags.vectors";

// When the library's tags were made with other vectors than `version` (or with vectors of
// unknown version), clears every tagged asset's labels and tag text and sets it back to pending,
// in one transaction, then records `version`. Answers the number of assets set back.
Result<std::uint32_t, ScanIndexError> tags_follow_vectors(const Library& library, const std::string& version);

}  // namespace quillory
