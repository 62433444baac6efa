#pragma once
// Names of segment files: the sequence number zero-padded to ten digits and ".ops.ndjson".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::size_t kSegmentNameDigits = 10;
inline constexpr std::string_view kSegmentSuffix = ".ops.ndjson";

// "0000000042.ops.ndjson"; a number of more digits is written in full.
std::string segment_file_name(std::uint64_t sequence);

// The number of a segment name: at least ten ASCII digits (leading zeros allowed) whose value
// fits 64 bits, then the suffix in exactly these bytes. Every other name is no segment.
std::optional<std::uint64_t> segment_name_parse(std::string_view name);

}  // namespace quillory
