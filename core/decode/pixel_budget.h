#pragma once
// Memory bounds of one decode, checked before any pixel buffer is allocated.
#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

// At most this many bytes of allocations for one decode by the general image reader (and by the
// JPEG XL decoder, which gets the same bound).
inline constexpr std::uint64_t kReaderAllocationLimit = 512ull * 1024 * 1024;

// A file larger than this is not read into memory to be decoded: its decode could not stay
// within the allocation limit anyway (even an uncompressed picture needs more as RGBA).
inline constexpr std::uint64_t kDecodeInputLimit = kReaderAllocationLimit;

// The refusal of such a file, with its size.
std::string input_too_large_text(std::uint64_t file_bytes);

// The byte size of a width x height buffer of bytes_per_pixel, or none when it passes limit or
// holds no pixel at all.
std::optional<std::size_t> buffer_size_within(std::uint64_t width, std::uint64_t height,
                                              std::uint64_t bytes_per_pixel, std::uint64_t limit);

// The refusal text for a picture whose buffers would pass limit.
std::string budget_exceeded_text(std::uint64_t width, std::uint64_t height, std::uint64_t limit);

}  // namespace quillory
