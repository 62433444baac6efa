#include "core/tags/locale_column.h"

#include "core/base/ascii.h"

namespace quillory {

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
