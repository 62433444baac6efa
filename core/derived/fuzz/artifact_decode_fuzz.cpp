// Any bytes through the artifact reader, as every kind: it must neither crash nor read outside
// the input, and what it accepts must write back to bytes that read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/derived/artifact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (quillory::DerivedKind kind : quillory::kDerivedKinds) {
    auto read = quillory::artifact_decode(kind, {data, size});
    if (!read) {
      if (read.error().expected != kind) std::abort();
      continue;
    }
    const auto bytes = quillory::artifact_encode(*read);
    auto again = quillory::artifact_decode(kind, bytes);
    if (!again || quillory::artifact_encode(*again) != bytes) std::abort();
  }
  return 0;
}
