#include "core/tags/themes.h"

#include <algorithm>
#include <unordered_set>

#include "core/tags/tsv_records.h"

namespace quillory {

namespace {

constexpr std::string_view kHeader = "id\ten\tde\tfr\tit\thu\tru\tja\tzh\tlabels";

std::vector<std::string> split_blanks(std::string_view cell) {
  std::vector<std::string> words;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < cell.size()) {
    while (i < cell.size() && blank(cell[i])) ++i;
    const std::size_t start = i;
    while (i < cell.size() && !blank(cell[i])) ++i;
    if (i > start) words.emplace_back(cell.substr(start, i - start));
  }
  return words;
}

}  // namespace

const Theme* Themes::of_label(std::string_view label_id) const {
  for (const Theme& theme : themes) {
    if (std::find(theme.labels.begin(), theme.labels.end(), label_id) != theme.labels.end()) return &theme;
  }
  return nullptr;
}

std::string ThemesError::message() const {
  return tsv_error_message(*this, [this] { return "label \"" + label + "\" is already listed by an earlier theme"; });
}

Result<Themes, ThemesError> themes_parse(std::string_view bytes) {
  const TsvRecords file = tsv_records(bytes, kHeader);
  if (!file.header_found) return make_unexpected(ThemesError{});
  Themes themes;
  std::unordered_set<std::string> listed;
  for (const TsvRecord& record : file.records) {
    if (record.cells.size() != kLabelFileCells) {
      return make_unexpected(ThemesError{ThemesError::Kind::CellCount, record.line, record.cells.size(), {}});
    }
    Theme theme;
    theme.id = std::string(record.cells[0]);
    for (std::size_t column = 0; column < kLocaleColumns; ++column) {
      theme.names[column] = std::string(record.cells[1 + column]);
    }
    theme.labels = split_blanks(record.cells[9]);
    for (const std::string& label : theme.labels) {
      if (listed.contains(label)) return make_unexpected(ThemesError{ThemesError::Kind::Label, record.line, 0, label});
    }
    listed.insert(theme.labels.begin(), theme.labels.end());
    theme.rank = static_cast<std::uint32_t>(themes.themes.size());
    themes.themes.push_back(std::move(theme));
  }
  return themes;
}

}  // namespace quillory
