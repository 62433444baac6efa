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

// The texts of the two failures both files share.
std::string tsv_header_message();
std::string tsv_cell_count_message(std::size_t line, std::size_t expected, std::size_t found);

// Views into `text`, which must outlive the result.
TsvRecords tsv_records(std::string_view text, std::string_view expected_header);

}  // namespace quillory
