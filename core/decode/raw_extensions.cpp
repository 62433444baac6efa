#include "core/decode/raw_extensions.h"

#include "core/decode/extension.h"

namespace quillory {

bool is_raw_extension(std::string_view path) {
  return extension_in(path, {"cr2", "cr3", "nef", "arw", "raf", "dng", "orf", "rw2", "raw", "pef",
                             "srw", "sr2", "nrw", "x3f", "3fr", "iiq"});
}

}  // namespace quillory
