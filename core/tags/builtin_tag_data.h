#pragma once
// The label files compiled into the program, each parsed on first use (by whichever thread asks
// first) and kept for the life of the process. A parse failure is a build defect and panics.
#include "core/tags/label_embeddings.h"
#include "core/tags/themes.h"
#include "core/tags/vocabulary.h"

namespace quillory {

const Vocabulary& builtin_vocabulary();
const Themes& builtin_themes();
const LabelEmbeddings& builtin_label_embeddings();

}  // namespace quillory
