#pragma once
// The built-in scene and object labels: each label's id, the prompt its embedding was computed
// from, and its names per locale column (display name first, then search synonyms). A label's
// position is its row in the label embeddings.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/tags/locale_column.h"

namespace quillory {

struct VocabularyLabel {
  std::string id;
  std::string prompt;
  std::array<std::vector<std::string>, kLocaleColumns> names;  // each list holds at least one name
};

struct Vocabulary {
  std::vector<VocabularyLabel> labels;
  // The first label with exactly this id.
  const VocabularyLabel* find(std::string_view id) const;
};

struct VocabularyError {
  enum class Kind { Header, CellCount, Id, MissingName };
  Kind kind = Kind::Header;
  std::size_t line = 0;
  std::size_t found = 0;  // CellCount
  std::string id;         // Id, MissingName
  std::string locale;     // MissingName: the column's two-letter code
  std::string message() const;
};

Result<Vocabulary, VocabularyError> vocabulary_parse(std::string_view bytes);

// The display names of these labels in the column, in the given order; unknown ids are skipped.
std::vector<std::string> vocabulary_names(const Vocabulary& vocabulary, const std::vector<std::string>& ids,
                                          LocaleColumn column);

}  // namespace quillory
