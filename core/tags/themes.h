#pragma once
// The built-in grouping of the labels for the search dialog: each theme's id, its name per
// locale column, its labels and its rank (its place in the file, from 0).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/tags/vocabulary.h"

namespace quillory {

struct Theme {
  std::string id;
  std::array<std::string, kLocaleColumns> names;
  std::vector<std::string> labels;
  std::uint32_t rank = 0;
};

struct Themes {
  std::vector<Theme> themes;
  // The first theme whose labels hold this id.
  const Theme* of_label(std::string_view label_id) const;
};

struct ThemesError {
  enum class Kind { Header, CellCount, Label };
  Kind kind = Kind::Header;
  std::size_t line = 0;
  std::size_t found = 0;  // CellCount
  std::string label;      // Label: listed by an earlier theme already
  std::string message() const;
};

Result<Themes, ThemesError> themes_parse(std::string_view bytes);

}  // namespace quillory
