#pragma once
// The gzip form (RFC 1952) in which both map databases keep every resource.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace quillory {

// The fastest level: resources are compressed once per fetch, on the way to the interface.
Result<std::vector<std::uint8_t>, std::string> gzip_compress_fast(std::span<const std::uint8_t> data);

// Fails with zlib's text for anything that is not one complete gzip stream, and once the output
// would pass `max_bytes`, so that a small hostile answer cannot expand without bound.
Result<std::vector<std::uint8_t>, std::string> gzip_decompress(std::span<const std::uint8_t> data,
                                                               std::size_t max_bytes);

}  // namespace quillory
