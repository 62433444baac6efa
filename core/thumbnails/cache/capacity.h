#pragma once
// The capacities of this computer's thumbnail cache of a library that a user can choose.
#include <array>
#include <cstdint>
#include <string>

namespace quillory {

inline constexpr std::array<std::uint64_t, 4> kThumbCacheOfferedSizes{1'000'000'000, 2'000'000'000,
                                                                      5'000'000'000, 10'000'000'000};
inline constexpr std::uint64_t kThumbCacheDefaultCapacity = 2'000'000'000;

bool thumb_cache_capacity_offered(std::uint64_t capacity_bytes);

// The refusal of a capacity that is not one of the offered sizes.
std::string thumb_cache_capacity_not_offered_text(std::uint64_t capacity_bytes);

}  // namespace quillory
