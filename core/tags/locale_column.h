#pragma once
// The name column of the built-in labels that a locale tag reads: the eight interface languages,
// English for anything else.
#include <array>
#include <cstdint>
#include <string_view>

namespace quillory {

enum class LocaleColumn : std::uint8_t { En = 0, De, Fr, It, Hu, Ru, Ja, Zh };

inline constexpr std::size_t kLocaleColumns = 8;
// The two-letter codes in column order (also the header cells of the label files).
inline constexpr std::array<std::string_view, kLocaleColumns> kLocaleCodes{"en", "de", "fr", "it",
                                                                          "hu", "ru", "ja", "zh"};

// The language part (before the first "-" or "_") must be exactly two letters, compared without
// regard to ASCII case; de-AT reads German, pt-BR, "deu" and "" read English.
LocaleColumn vocabulary_locale_column(std::string_view locale);

}  // namespace quillory
