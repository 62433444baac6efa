#pragma once
// What a library-opening command found, as the interface reads it: one object tagged by "kind"
// with the variant's members after it.
#include <cstdint>
#include <string>
#include <variant>

#include "core/base/json_io.h"
#include "core/library/library_open.h"

namespace quillory {

struct LibraryStatus {
  struct NoLibraryConfigured {
    std::string default_location;
  };
  // The configured folder is not there, or holds no library: it cannot be reached.
  struct LibraryMissing {
    std::string configured_root;
  };
  struct Ready {
    LibraryInfo stats;
    std::string root;
  };
  struct Incompatible {
    std::uint32_t schema_version;
  };
  std::variant<NoLibraryConfigured, LibraryMissing, Ready, Incompatible> value;

  const Ready* ready() const { return std::get_if<Ready>(&value); }
};

Json library_status_json(const LibraryStatus& status);

}  // namespace quillory
