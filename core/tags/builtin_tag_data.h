#pragma once
// The label files compiled into the program, each parsed on first use (by whichever thread asks
// first) and kept for the life of the process. A parse failure is a build defect and panics.
// The labels' vectors are not among them: the program computes them (label_vectors.h).
#include <string_view>

#include "core/tags/themes.h"
#include "core/tags/vocabulary.h"

namespace quillory {

const Vocabulary& builtin_vocabulary();
const Themes& builtin_themes();
// The vocabulary file's bytes, for the label vectors' version.
std::string_view builtin_vocabulary_text();

}  // namespace quillory
