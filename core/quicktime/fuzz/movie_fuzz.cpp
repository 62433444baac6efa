// Any bytes as the payload of a movie box, and as that of a metadata box.
#include <cstddef>
#include <cstdint>

#include "core/quicktime/quicktime_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = quillory::quicktime_read_movie_info({data, size});
  (void)quillory::quicktime_capture_hints(info);
  (void)quillory::quicktime_read_meta_keys({data, size});
  return 0;
}
