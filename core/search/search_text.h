#pragma once
// What the search field's text becomes before it reaches the catalogue: trimmed of Unicode
// blanks, a full-text expression of quoted prefix phrases, and the lower-cased form that the
// name groups compare.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Without the leading and trailing characters of the Unicode White_Space property.
std::string_view search_trim(std::string_view text);

// A typed search never comes near these; longer texts are cut there, since the full-text engine's
// cost grows faster than the number of phrases and the name groups compare the whole text with
// every name.
inline constexpr std::size_t kSearchQueryMostBytes = 1024;
inline constexpr std::size_t kSearchQueryMostWords = 32;

// The trimmed query, cut before its first word (piece between blanks or NULs) past kSearchQueryMostWords and at a character
// boundary within kSearchQueryMostBytes, trimmed again.
std::string_view search_query_bound(std::string_view query);

// Each piece between blanks or NULs (the index's tokenizer separates words at a NUL too), its
// quotes, apostrophes, parentheses and asterisks turned into single spaces between its words as
// the index's tokenizer splits them (L'Aquila: "L Aquila"), as a quoted prefix phrase
// ("piece"*), joined by spaces: every piece must match. Operators of the
// full-text syntax stay inside the quotes, so AND, OR, NOT and NEAR are searched as words.
// The empty text when no piece is left.
std::string fts_match_expression(std::string_view trimmed);

// The full Unicode lower-case mapping of every character; invalid bytes become U+FFFD.
std::string search_lower(std::string_view text);

// Registers search_lower(text) on the connection: the name groups lower-case the stored names
// as fully as the query, so a name typed as stored is found whatever its letters; and
// search_place_country(place), a place's country part, by which the places group finds the
// places of a country named in another language.
Status<LibraryError> search_functions_register(db::Connection& connection);

}  // namespace quillory
