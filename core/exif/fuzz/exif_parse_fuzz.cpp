// Any bytes through the EXIF reader: it must neither crash nor read outside the input, and
// what it gives must be consistent (a field map exactly when something was read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/exif/exif_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto exif = quillory::exif_parse({data, size});
  if (!exif.fields.is_object()) std::abort();
  if (exif.fields.empty() && (exif.make || exif.orientation || exif.capture_time || exif.latitude)) std::abort();
  (void)quillory::exif_user_comment_text({data, size});
  return 0;
}
