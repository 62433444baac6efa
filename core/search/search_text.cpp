#include "core/search/search_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <utility>
#include <vector>

#include "core/db/connection.h"

namespace quillory {
namespace {

// The code point starting at `at` and the offset after it; invalid bytes count as one
// non-blank character.
UChar32 next_code_point(std::string_view text, std::size_t& at) {
  UChar32 c = 0;
  auto i = static_cast<std::int32_t>(at);
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  at = static_cast<std::size_t>(i);
  return c;
}

bool blank(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// A NUL would end the expression early inside the full-text engine, which reads it as a C string.
bool separator(UChar32 c) { return c == 0 || blank(c); }

// The pieces between runs of separators, empty ones left out.
std::vector<std::string_view> separated(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t before = at;
    if (separator(next_code_point(text, at))) {
      if (before > start) pieces.push_back(text.substr(start, before - start));
      start = at;
    }
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

// The quote would end the phrase; these marks separate words in the index's tokenizer, so they
// separate the phrase's words here too ("L'Aquila" is indexed as "l" and "aquila").
bool word_separator_in_piece(char c) { return c == '"' || (c >= '\'' && c <= '*'); }

std::optional<std::string> lower_function(std::string_view text) { return search_lower(text); }

// A place is named "Town, Country" or "Country".
std::optional<std::string> place_country_function(std::string_view place) {
  const std::size_t comma = place.rfind(", ");
  return std::string(comma == std::string_view::npos ? place : place.substr(comma + 2));
}

}  // namespace

std::string_view search_trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = 0;
  bool seen = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t before = at;
    if (!blank(next_code_point(text, at))) {
      if (!seen) first = before;
      seen = true;
      end = at;
    }
  }
  return seen ? text.substr(first, end - first) : std::string_view();
}

std::string_view search_query_bound(std::string_view query) {
  const std::string_view trimmed = search_trim(query);
  std::size_t words = 0;
  bool in_word = false;
  std::size_t at = 0;
  while (at < trimmed.size()) {
    const std::size_t before = at;
    const bool is_blank = separator(next_code_point(trimmed, at));
    if (!is_blank && !in_word && ++words > kSearchQueryMostWords) return search_trim(trimmed.substr(0, before));
    if (at > kSearchQueryMostBytes) return search_trim(trimmed.substr(0, before));
    in_word = !is_blank;
  }
  return trimmed;
}

std::string fts_match_expression(std::string_view trimmed) {
  std::string expression;
  for (std::string_view piece : separated(trimmed)) {
    std::string kept;
    bool word_ended = false;
    for (char c : piece) {
      if (word_separator_in_piece(c)) {
        word_ended = !kept.empty();
        continue;
      }
      if (word_ended) kept += ' ';
      word_ended = false;
      kept += c;
    }
    if (kept.empty()) continue;
    if (!expression.empty()) expression += ' ';
    expression += '"' + kept + "\"*";
  }
  return expression;
}

std::string search_lower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

Status<LibraryError> search_functions_register(db::Connection& connection) {
  const std::pair<const char*, db::TextFunction> functions[] = {{"search_lower", lower_function},
                                                                 {"search_place_country", place_country_function}};
  for (const auto& [name, function] : functions) {
    if (auto registered = db::register_text_function(connection, name, function); !registered) {
      return make_unexpected(LibraryError(registered.error()));
    }
  }
  return {};
}

}  // namespace quillory
