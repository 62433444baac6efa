#pragma once
// An opened library whose assets point at real image files the test writes under the root.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/decode/media_decoder.h"
#include "core/editor/export/image_encode.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory::testing {

// A picture whose colours change across it, so that a turn or a scale shows in the pixels.
inline DecodedImage gradient(std::uint32_t width, std::uint32_t height) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = 128;
      p[3] = 255;
    }
  }
  return image;
}

inline std::string jpeg_bytes(std::uint32_t width, std::uint32_t height) {
  return jpeg_encode_rgb(gradient(width, height), 90).value();
}
inline std::string png_bytes(std::uint32_t width, std::uint32_t height) {
  return png_encode_rgba(gradient(width, height)).value();
}

class ActionLibraryTest : public ReadLibraryTest {
 protected:
  // An asset whose original (relative path `name`) holds `bytes`.
  std::string add_file_asset(const std::string& name, std::string_view bytes, std::string kind = "photo") {
    write_file(root() / name, bytes);
    AssetSpec spec;
    spec.kind = std::move(kind);
    spec.filename = std::filesystem::path(name).filename().string();
    spec.original_path = name;
    return insert(spec);
  }
  void set_orientation(const std::string& id, int orientation) {
    exec("UPDATE assets SET orientation = " + std::to_string(orientation) + " WHERE id = '" + id + "'");
  }
  std::shared_ptr<Library> shared() { return library_; }
};

inline Uuid uuid(const std::string& text) { return *Uuid::parse(text); }

}  // namespace quillory::testing
