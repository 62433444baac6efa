#pragma once
// Tags are scores against one set of label vectors, and mean nothing against another: every tags
// artifact names the version of the vectors it was made with, and another computer's is taken
// over only when that is the version this catalogue's tags are made with. The catalogue's version
// is the device setting "tags.vectors", which the tags module keeps (tags_follow_vectors); with
// none recorded, no other computer's tags are taken over.
#include <optional>
#include <string>
#include <string_view>

#include "core/derived/artifact.h"
#include "core/library/library.h"

namespace quillory {

inline constexpr std::string_view kTagVectorsSetting = "tags.vectors";

// The version this catalogue's tags are made with, when one is recorded.
std::optional<std::string> tag_vectors_recorded(const Library& library);

// Why another computer's artifact is not taken over here; none when it may be (an artifact of
// another kind always may).
std::optional<std::string> artifact_vectors_refusal(const Library& library, const Artifact& artifact);

// A tags artifact of this catalogue names the recorded version.
void artifact_vectors_stamp(const Library& library, Artifact& artifact);

}  // namespace quillory
