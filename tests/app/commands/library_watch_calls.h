#pragma once
// What the sync scan and folder watch tests share: small photos written into the library
// folder as another program would copy them, the arguments of the scan and watch calls, the
// catalogue's paths, and waiting for a condition under a deadline.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json_io.h"
#include "core/editor/export/image_encode.h"
#include "tests/app/commands/catalogue_rows.h"

namespace quillory::testing {

// A small photo whose content differs for every seed.
inline void write_jpeg(const std::filesystem::path& path, int seed) {
  std::filesystem::create_directories(path.parent_path());
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{24} * 16 * 4, static_cast<std::uint8_t>(seed)), 24, 16};
  // The first row tells apart seeds that share their low byte.
  for (std::size_t i = 0; i < std::size_t{24} * 4; ++i) image.pixels[i] = static_cast<std::uint8_t>((seed >> 8) * 101);
  std::ofstream(path, std::ios::binary) << jpeg_encode_rgb(image, 90).value();
}

inline constexpr int kScanChannel = 5;
inline const Json kScanArgs = Json{{"importerOffsetMinutes", 0}, {"onEvent", {{"channel", kScanChannel}}}};

// The `type` of every progress message on the scan channel among the frames.
inline std::vector<std::string> progress_types(const std::vector<Json>& frames) {
  std::vector<std::string> out;
  for (const Json& frame : frames) {
    if (frame.value("channel", -1) == kScanChannel && frame.contains("message")) {
      out.push_back(frame["message"]["type"].get<std::string>());
    }
  }
  return out;
}

inline std::vector<std::string> asset_paths(LibraryState& state) {
  return catalogue_rows(state, "SELECT original_path FROM assets ORDER BY original_path");
}

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(40)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace quillory::testing
