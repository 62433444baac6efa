#include "core/tags/builtin_tag_data.h"

#include <cstddef>
#include <string_view>

#include "core/base/panic.h"

namespace quillory::tag_data {
extern const unsigned char vocabulary_tsv[];
extern const std::size_t vocabulary_tsv_size;
extern const unsigned char themes_tsv[];
extern const std::size_t themes_tsv_size;
}  // namespace quillory::tag_data

namespace quillory {

namespace {

std::string_view text_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

template <class Parsed>
const auto& parsed_or_panic(const Parsed& parsed, std::string_view file) {
  if (!parsed) panic("built-in " + std::string(file) + " does not parse: " + parsed.error().message());
  return *parsed;
}

}  // namespace

const Vocabulary& builtin_vocabulary() {
  static const auto parsed = vocabulary_parse(builtin_vocabulary_text());
  return parsed_or_panic(parsed, "data/vocabulary.tsv");
}

const Themes& builtin_themes() {
  static const auto parsed = themes_parse(text_of(tag_data::themes_tsv, tag_data::themes_tsv_size));
  return parsed_or_panic(parsed, "themes.tsv");
}

std::string_view builtin_vocabulary_text() { return text_of(tag_data::vocabulary_tsv, tag_data::vocabulary_tsv_size); }

}  // namespace quillory
