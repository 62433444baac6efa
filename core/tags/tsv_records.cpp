#include "core/tags/tsv_records.h"

#include "core/search/search_text.h"

namespace quillory {

namespace {

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return cells;
    start = tab + 1;
  }
}

}  // namespace

std::string tsv_header_message() { return "the header line is missing or is not the expected one"; }

std::string tsv_cell_count_message(std::size_t line, std::size_t found) {
  return tsv_line_message(line, "expected " + std::to_string(kLabelFileCells) + " cells, found " + std::to_string(found));
}

std::string tsv_line_message(std::size_t line, std::string_view detail) {
  return "line " + std::to_string(line) + ": " + std::string(detail);
}

TsvRecords tsv_records(std::string_view text, std::string_view expected_header) {
  TsvRecords out;
  bool header_seen = false;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('#') || search_trim(line).empty()) continue;
    if (!header_seen) {
      header_seen = true;
      out.header_found = line == expected_header;
      if (!out.header_found) return out;
      continue;
    }
    out.records.push_back(TsvRecord{number, split_tabs(line)});
  }
  return out;
}

}  // namespace quillory
