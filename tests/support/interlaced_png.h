#pragma once
// An interlaced (Adam7) PNG written to a file: its rows are whole only after its last pass, so a
// decoder cannot hand them over a run at a time and decodes it whole.
#include <cstdint>
#include <filesystem>

namespace quillory::testing {

// width x height 8-bit RGBA pixels, row after row, at the fastest compression; false when the
// file could not be written.
bool write_interlaced_png(const std::filesystem::path& file, const std::uint8_t* rgba, std::uint32_t width,
                          std::uint32_t height);

}  // namespace quillory::testing
