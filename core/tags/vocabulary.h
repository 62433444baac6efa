#pragma once
// The built-in scene and object labels: each label's id, the prompt its embedding was computed
// from, and its names per locale column (display name first, then search synonyms). A label's
// position is its row in the label embeddings. The name column a locale tag reads: the eight
// interface languages, English for anything else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quillory {

enum class LocaleColumn : std::uint8_t { En = 0, De, Fr, It, Hu, Ru, Ja, Zh };

inline constexpr std::size_t kLocaleColumns = 8;
// The two-letter codes in column order (also the header cells of the label files).
inline constexpr std::array<std::string_view, kLocaleColumns> kLocaleCodes{"en", "de", "fr", "it",
                                                                          "hu", "ru", "ja", "zh"};

// The language part (before the first "-" or "_") must be exactly two letters, compared without
// regard to ASCII case; de-AT reads German, pt-BR, "deu" and "" read English.
LocaleColumn vocabulary_locale_column(std::string_view locale);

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
