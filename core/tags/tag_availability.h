#pragma once
// Whether scene tags can run in this build, and following a change of the labels' vectors. Tags
// from a scene model nobody published would be stored, searched and shared as if they meant
// something, so none are made from one; tags that other vectors made are cleared and their assets
// tagged again.
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/library/library.h"
#include "core/tags/tag_store.h"

namespace quillory {

// Why tagging is not available in this build, in a plain sentence; none when it is.
std::optional<std::string> tag_unavailable_reason();

// When the library's tags were made with other vectors than `version` (or with vectors of
// unknown version), in one transaction: clears every tagged asset's labels and tag text, sets it
// back to pending and forgets which tags artifacts this catalogue has on the share, so that the
// new tags are offered to it; then records `version` (the device setting kTagVectorsSetting).
// Answers the number of assets set back.
Result<std::uint32_t, ScanIndexError> tags_follow_vectors(const Library& library, const std::string& version);

// The same with the version of the vectors this program computes, when tagging is available.
// Blocking.
Result<std::uint32_t, ScanIndexError> tags_follow_program_vectors(const Library& library);

}  // namespace quillory
