#include "core/tags/vocabulary.h"

#include <algorithm>

#include "core/base/ascii.h"
#include "core/search/search_text.h"
#include "core/tags/tsv_records.h"

namespace quillory {

namespace {

constexpr std::string_view kHeader = "id\tprompt\ten\tde\tfr\tit\thu\tru\tja\tzh";

bool valid_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<std::string> split_names(std::string_view cell) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = cell.find('|', start);
    const std::string_view piece =
        search_trim(cell.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (!piece.empty()) names.emplace_back(piece);
    if (bar == std::string_view::npos) return names;
    start = bar + 1;
  }
}

}  // namespace

const VocabularyLabel* Vocabulary::find(std::string_view id) const {
  for (const VocabularyLabel& label : labels) {
    if (label.id == id) return &label;
  }
  return nullptr;
}

std::string VocabularyError::message() const {
  return tsv_error_message(*this, [this] {
    if (kind == Kind::MissingName) return "label \"" + id + "\" has no name in column " + locale;
    return "label id \"" + id + "\" is empty, malformed or repeated";
  });
}

Result<Vocabulary, VocabularyError> vocabulary_parse(std::string_view bytes) {
  const TsvRecords file = tsv_records(bytes, kHeader);
  if (!file.header_found) return make_unexpected(VocabularyError{});
  Vocabulary vocabulary;
  for (const TsvRecord& record : file.records) {
    VocabularyError error;
    error.line = record.line;
    if (record.cells.size() != kLabelFileCells) {
      error.kind = VocabularyError::Kind::CellCount;
      error.found = record.cells.size();
      return make_unexpected(std::move(error));
    }
    VocabularyLabel label;
    label.id = std::string(record.cells[0]);
    error.id = label.id;
    if (!valid_id(label.id)) {
      error.kind = VocabularyError::Kind::Id;
      return make_unexpected(std::move(error));
    }
    for (std::size_t column = 0; column < kLocaleColumns; ++column) {
      label.names[column] = split_names(record.cells[2 + column]);
      if (label.names[column].empty()) {
        error.kind = VocabularyError::Kind::MissingName;
        error.locale = std::string(kLocaleCodes[column]);
        return make_unexpected(std::move(error));
      }
    }
    label.prompt = std::string(record.cells[1]);
    if (vocabulary.find(label.id) != nullptr) {
      error.kind = VocabularyError::Kind::Id;
      return make_unexpected(std::move(error));
    }
    vocabulary.labels.push_back(std::move(label));
  }
  return vocabulary;
}

std::vector<std::string> vocabulary_names(const Vocabulary& vocabulary, const std::vector<std::string>& ids,
                                          LocaleColumn column) {
  std::vector<std::string> names;
  for (const std::string& id : ids) {
    if (const VocabularyLabel* label = vocabulary.find(id)) {
      names.push_back(label->names[static_cast<std::size_t>(column)].front());
    }
  }
  return names;
}

LocaleColumn vocabulary_locale_column(std::string_view locale) {
  const std::size_t separator = locale.find_first_of("-_");
  const std::string_view language = separator == std::string_view::npos ? locale : locale.substr(0, separator);
  if (language.size() != 2) return LocaleColumn::En;
  for (std::size_t i = 1; i < kLocaleCodes.size(); ++i) {
    if (ascii_iequals(language, kLocaleCodes[i])) return static_cast<LocaleColumn>(i);
  }
  return LocaleColumn::En;
}

}  // namespace quillory
