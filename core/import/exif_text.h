#pragma once
// The EXIF values as one searchable text.
#include <string>

#include "core/base/json_io.h"

namespace quillory {

// Every value of the map in key order (arrays element by element, objects value by value),
// one space apart; null, booleans and empty strings add nothing.
std::string exif_values_text(const Json& fields);

}  // namespace quillory
