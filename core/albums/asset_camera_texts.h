#pragma once
// The camera and lens texts of an asset's EXIF row, kept in the asset row (assets.make_model and
// assets.lens), so that camera and lens rules compare a column instead of joining and reading
// every asset's EXIF JSON. They count only while assets.camera_read is 1: the catalogue makes a
// row unread again whenever its EXIF row is added, changed or removed, and a rule reads the JSON
// of an unread row itself, so both give the same answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// The expressions that camera and lens conditions compare. An unread asset's JSON is looked up
// by a subquery rather than through the joined EXIF row, so a rule over read assets reads no
// EXIF row at all (the unused join is left out); the key is unique, so both give the same JSON.
inline constexpr std::string_view kMakeModelExpression =
    "(CASE WHEN a.camera_read = 1 THEN a.make_model "
    "ELSE exif_make_model((SELECT x.json FROM exif x WHERE x.asset_id = a.id)) END)";
inline constexpr std::string_view kLensExpression =
    "(CASE WHEN a.camera_read = 1 THEN a.lens ELSE exif_lens((SELECT x.json FROM exif x WHERE x.asset_id = a.id)) END)";

// Writes an asset's EXIF row (a new one, or in place of its old one) and stores its camera texts
// in the asset row.
Status<LibraryError> exif_row_write(db::Connection& connection, std::string_view asset_id, std::string_view json);

// One batch of at most 1 000 unread assets with ids after `after`, read and stored in one
// transaction: how many were filled (none when no unread asset is left) and the last one's id.
struct CameraBatch {
  std::size_t filled = 0;
  std::string last_id;
};
Result<CameraBatch, LibraryError> asset_camera_backfill_batch(db::Connection& connection, const std::string& after);

// Reads the camera texts of every unread asset, batch by batch; the number of assets filled.
Result<std::size_t, LibraryError> asset_camera_backfill(db::Connection& connection);

// The SQL functions that camera and lens conditions call on an asset's EXIF JSON text:
// exif_make_model(json) and exif_lens(json). Both answer NULL for NULL, unreadable or
// unexpected input and never raise an error inside a statement.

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
