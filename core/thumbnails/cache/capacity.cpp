/*
 * Accepts a capacity when it equals one of the offered sizes exactly, with no rounding or range
 * check, and words the refusal of others.
 */
#include "core/thumbnails/cache/capacity.h"

#include <algorithm>

namespace quillory {

bool thumb_cache_capacity_offered(std::uint64_t capacity_bytes) {
  return std::find(kThumbCacheOfferedSizes.begin(), kThumbCacheOfferedSizes.end(), capacity_bytes) !=
         kThumbCacheOfferedSizes.end();
}

std::string thumb_cache_capacity_not_offered_text(std::uint64_t capacity_bytes) {
  return std::to_string(capacity_bytes) + " bytes is not an offered size of the thumbnail cache";
}

}  // namespace quillory
