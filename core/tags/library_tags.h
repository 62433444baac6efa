#pragma once
// The two views of an asset's labels that leave tagging: the search text the full-text index
// keeps (every name of every label in all eight languages) and an entry of the library's tag list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tags/vocabulary.h"
#include "core/tags/themes.h"

namespace quillory {

struct LibraryTag {
  std::string id;
  std::string name;
  std::vector<std::string> names;  // every name of every column, each text once, in column order
  std::uint32_t count = 0;
  std::string theme;
  std::string theme_name;
  std::uint32_t theme_rank = 0;
};

// Every name and synonym of the labels, in the given order and column order, joined by single
// spaces; nothing is de-duplicated; unknown ids add nothing.
std::string tag_search_text(const Vocabulary& vocabulary, const std::vector<std::string>& label_ids);

// None for a label the vocabulary or every theme lacks.
std::optional<LibraryTag> library_tags_list(const Vocabulary& vocabulary, const Themes& themes, LocaleColumn column,
                                            const std::string& label_id, std::uint32_t count);

}  // namespace quillory
