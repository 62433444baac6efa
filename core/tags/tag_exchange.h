#pragma once
// Which tag results of other computers this program takes over: a tag means something here only
// when it was made with the labels this version scores, and only while this version tags at all
// (tags from stand-in vectors would be stored and searched as if they meant something). The
// exchange of results asks this for every tag artifact, after its own checks of numbers and sizes.
#include <optional>
#include <string>

#include "core/derived/artifact.h"
#include "core/tags/vocabulary.h"

namespace quillory {

// None when the result is one to take over; else why not, in a plain sentence. `unavailable` is
// why this build does not tag (tag_unavailable_reason), none when it does.
std::optional<std::string> tag_result_refusal(const Vocabulary& vocabulary, const std::optional<std::string>& unavailable,
                                              const TagsArtifact& artifact);

// Hands the exchange this build's check: the built-in vocabulary and this build's availability.
// The program calls it once at start.
void tag_results_check_install();

}  // namespace quillory
