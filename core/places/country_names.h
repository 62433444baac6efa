#pragma once
// Countries' names from ICU's locale data, in the languages of the interface.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The interface's languages, English first.
inline constexpr std::array<const char*, 8> kInterfaceLanguages = {"en", "de", "fr", "it", "hu", "ru", "ja", "zh"};

// The ISO 3166 alpha-2 code of an ISO 3166 numeric code; none for a code ICU does not know as a
// country or territory.
std::optional<std::string> country_code_of_numeric(int numeric);

// The names of a country or territory (ISO 3166 alpha-2) in the interface's languages, English
// first and no name twice; empty when ICU has no name for the code.
std::vector<std::string> country_names(std::string_view alpha2);

}  // namespace quillory
