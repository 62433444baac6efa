/*
 * Extracts camera and lens texts from EXIF JSON and offers the same extraction to SQL statements.
 * Each entry point parses the JSON into an object, then picks and cleans top-level text values;
 * anything unusable becomes an empty optional instead of an error. The registered functions and
 * the direct reading share these helpers, so they agree on the same JSON. Registration is per
 * connection, so a connection needs it before its statements can call the functions.
 */
#include "core/albums/exif_sql_functions.h"

#include <algorithm>
#include <cctype>

#include "core/base/json_io.h"
#include "core/db/text_function.h"

namespace quillory {
namespace {

std::optional<Json> exif_object(std::string_view text) {
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Covers malformed text as well, since a failed parse without exceptions yields a discarded
  // value; arrays and bare strings are turned away too.
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// A top-level text value without surrounding blanks and one pair of enclosing quotes; none when
// absent, not a string or empty.
std::optional<std::string> exif_text(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\0'; };
  const auto trim = [&] {
    while (!text.empty() && blank(text.back())) text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  };
  trim();
  // Removes one pair only, and needs two characters so that a single quote mark is not cut as both
  // ends. The trim after it clears blanks that stood inside the quotes.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  trim();
  if (text.empty()) return std::nullopt;
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  // Guards the comparison below, which would otherwise run past the end of a shorter text.
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

Status<LibraryError> register_one(db::Connection& connection, const char* name, db::TextFunction function) {
  if (auto registered = db::register_text_function(connection, name, function); !registered) {
    return make_unexpected(LibraryError(registered.error()));
  }
  return {};
}

std::optional<std::string> make_model_of(const Json& exif) {
  std::optional<std::string> make = exif_text(exif, "Primary.Make");
  std::optional<std::string> model = exif_text(exif, "Primary.Model");
  if (!model) return make;
  // An absent make is tested first, so the prefix check never dereferences an empty optional.
  if (!make || starts_with_ignoring_case(*model, *make)) return model;
  return *make + " " + *model;
}

}  // namespace

std::optional<std::string> exif_make_model_text(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return std::nullopt;
  return make_model_of(*exif);
}

std::optional<std::string> exif_lens_text(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return std::nullopt;
  return exif_text(*exif, "Primary.LensModel");
}

// Parses once for both texts, where calling the two functions above would parse the same JSON
// twice.
ExifCamera exif_camera_read(std::string_view exif_json) {
  const std::optional<Json> exif = exif_object(exif_json);
  if (!exif) return {};
  return ExifCamera{make_model_of(*exif), exif_text(*exif, "Primary.LensModel")};
}

Status<LibraryError> exif_sql_functions_register(db::Connection& connection) {
  if (auto done = register_one(connection, "exif_make_model", exif_make_model_text); !done) return done;
  return register_one(connection, "exif_lens", exif_lens_text);
}

}  // namespace quillory
