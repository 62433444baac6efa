#pragma once
// Which tag results of other computers this program takes over: a tag means something here only
// when its label is one this version scores. The exchange of results asks this for every tag
// artifact, after its own checks of numbers and sizes (and it takes only tags of this computer's
// label vectors, derived/tag_vectors.h).
#include <optional>
#include <string>

#include "core/derived/artifact.h"
#include "core/tags/vocabulary.h"

namespace quillory {

// None when every label of the result is the vocabulary's; else why not, in a plain sentence.
std::optional<std::string> tag_result_refusal(const Vocabulary& vocabulary, const TagsArtifact& artifact);

// Hands the exchange this build's check, against the built-in vocabulary. The program calls it
// once at start.
void tag_results_check_install();

}  // namespace quillory
