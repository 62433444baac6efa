#include "core/places/country_names.h"

#include <unicode/uloc.h>
#include <unicode/uregion.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

namespace quillory {

std::optional<std::string> country_code_of_numeric(int numeric) {
  UErrorCode status = U_ZERO_ERROR;
  const URegion* region = uregion_getRegionFromNumericCode(numeric, &status);
  if (U_FAILURE(status) || region == nullptr) return std::nullopt;
  const URegionType type = uregion_getType(region);
  if (type != URGN_TERRITORY && type != URGN_DEPRECATED) return std::nullopt;
  const char* code = uregion_getRegionCode(region);
  if (code == nullptr || std::strlen(code) != 2) return std::nullopt;
  return std::string(code);
}

std::vector<std::string> country_names(std::string_view alpha2) {
  const std::string locale = "und_" + std::string(alpha2);
  std::vector<std::string> names;
  for (const char* language : kInterfaceLanguages) {
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(locale.c_str(), language, buffer, std::size(buffer), &status);
    if (U_FAILURE(status) || length <= 0 || length > static_cast<int32_t>(std::size(buffer))) continue;
    std::string name;
    icu::UnicodeString(buffer, length).toUTF8String(name);
    // ICU answers with the code itself where it has no name.
    if (name == alpha2) {
      if (names.empty()) return {};
      continue;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace quillory
