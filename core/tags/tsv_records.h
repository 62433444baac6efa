#pragma once
// The line rules the two built-in label files share: line feeds (a carriage return before one is
// dropped), "#" comments and blank lines skipped anywhere, an exact header, then records split
// at every tab. Line numbers count every line from 1.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct TsvRecord {
  std::size_t line = 0;
  std::vector<std::string_view> cells;
};

struct TsvRecords {
  bool header_found = false;  // the first content line equals the expected header
  std::vector<TsvRecord> records;
};

// Both label files hold ten cells a record.
inline constexpr std::size_t kLabelFileCells = 10;

std::string tsv_header_message();
std::string tsv_cell_count_message(std::size_t line, std::size_t found);
std::string tsv_line_message(std::size_t line, std::string_view detail);

// The message of either file's error: the two failures both files share (kinds Header and
// CellCount) by their own texts, any other kind as "line N: " and the file's own detail.
template <class Error, class Detail>
std::string tsv_error_message(const Error& error, Detail detail) {
  if (error.kind == Error::Kind::Header) return tsv_header_message();
  if (error.kind == Error::Kind::CellCount) return tsv_cell_count_message(error.line, error.found);
  return tsv_line_message(error.line, detail());
}

// Views into `text`, which must outlive the result.
TsvRecords tsv_records(std::string_view text, std::string_view expected_header);

}  // namespace quillory
