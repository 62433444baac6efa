#pragma once
// The SQL functions that camera and lens conditions call on an asset's EXIF JSON text:
// exif_make_model(json) and exif_lens(json). Both answer NULL for NULL, unreadable or
// unexpected input and never raise an error inside a statement.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// The camera's make and model as one text; the make is left out when the model already starts
// with it ("Canon" and "Canon EOS R5" give "Canon EOS R5").
std::optional<std::string> exif_make_model_text(std::string_view exif_json);
std::optional<std::string> exif_lens_text(std::string_view exif_json);

// Both texts from one reading of the JSON.
struct ExifCamera {
  std::optional<std::string> make_model;
  std::optional<std::string> lens;
};
ExifCamera exif_camera_read(std::string_view exif_json);

// Registers both on the connection; registering again replaces them.
Status<LibraryError> exif_sql_functions_register(db::Connection& connection);

}  // namespace quillory
