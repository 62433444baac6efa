#include "core/tags/library_tags.h"

#include <algorithm>

namespace quillory {

std::string tag_search_text(const Vocabulary& vocabulary, const std::vector<std::string>& label_ids) {
  std::string text;
  for (const std::string& id : label_ids) {
    const VocabularyLabel* label = vocabulary.find(id);
    if (label == nullptr) continue;
    for (const auto& column : label->names) {
      for (const std::string& name : column) {
        if (!text.empty()) text += ' ';
        text += name;
      }
    }
  }
  return text;
}

std::optional<LibraryTag> library_tags_list(const Vocabulary& vocabulary, const Themes& themes, LocaleColumn column,
                                            const std::string& label_id, std::uint32_t count) {
  const VocabularyLabel* label = vocabulary.find(label_id);
  if (label == nullptr) return std::nullopt;
  const Theme* theme = themes.of_label(label_id);
  if (theme == nullptr) return std::nullopt;
  const auto index = static_cast<std::size_t>(column);
  LibraryTag tag{label_id, label->names[index].front(), {}, count, theme->id, theme->names[index], theme->rank};
  for (const auto& names : label->names) {
    for (const std::string& name : names) {
      if (std::find(tag.names.begin(), tag.names.end(), name) == tag.names.end()) tag.names.push_back(name);
    }
  }
  return tag;
}

}  // namespace quillory
