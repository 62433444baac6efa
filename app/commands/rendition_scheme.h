#pragma once
// "/quillory-render/<asset id>?edge=<pixels>": the asset's photo decoded by the program and
// brought down to `edge` on its longer side, for originals the web view cannot decode. The
// original is found in the catalogue and must lie in the asset scope, like any file the pages read.
#include <memory>

namespace quillory {

class LibraryState;

// Registers the handler, which serves from the library current at each request.
void rendition_scheme_register(std::shared_ptr<LibraryState> state);

}  // namespace quillory
