#pragma once
// Hand-made EXIF blocks for tests: directories of entries laid out as a TIFF structure in either
// byte order, and the containers that carry such a block.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::testing {

using Bytes = std::vector<std::uint8_t>;

struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  Bytes data;  // the value's bytes in the block's byte order; for an unknown type, the 4-byte word
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool little_endian = true) : little_(little_endian) {}

  std::vector<TiffEntry> ifd0, ifd1, ifd2, exif, gps, interop;

  TiffEntry ascii(std::uint16_t tag, std::string_view text) const {
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return {tag, 2, static_cast<std::uint32_t>(data.size()), data};
  }
  TiffEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values, std::uint16_t type = 3) const {
    Bytes data;
    for (const auto v : values) put(data, v, 2);
    return {tag, type, static_cast<std::uint32_t>(values.size()), data};
  }
  TiffEntry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values, std::uint16_t type = 4) const {
    Bytes data;
    for (const auto v : values) put(data, v, 4);
    return {tag, type, static_cast<std::uint32_t>(values.size()), data};
  }
  TiffEntry rationals(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values,
                      std::uint16_t type = 5) const {
    Bytes data;
    for (const auto& [n, d] : values) {
      put(data, n, 4);
      put(data, d, 4);
    }
    return {tag, type, static_cast<std::uint32_t>(values.size()), data};
  }
  TiffEntry undefined(std::uint16_t tag, const Bytes& bytes) const {
    return {tag, 7, static_cast<std::uint32_t>(bytes.size()), bytes};
  }
  TiffEntry undefined(std::uint16_t tag, std::string_view bytes) const {
    return undefined(tag, Bytes(bytes.begin(), bytes.end()));
  }

  Bytes build() const {
    // Order of directories in the block: IFD0, EXIF, interop, GPS, IFD1, IFD2.
    auto ifd0_entries = ifd0;
    auto exif_entries = exif;
    const std::size_t exif_pointer_index = ifd0_entries.size();
    if (!exif.empty()) ifd0_entries.push_back(longs(34665, {0}));
    const std::size_t gps_pointer_index = ifd0_entries.size();
    if (!gps.empty()) ifd0_entries.push_back(longs(34853, {0}));
    const std::size_t interop_pointer_index = exif_entries.size();
    if (!interop.empty()) exif_entries.push_back(longs(40965, {0}));

    const std::size_t at0 = 8;
    const std::size_t at_exif = at0 + size_of(ifd0_entries);
    const std::size_t at_interop = at_exif + (exif.empty() ? 0 : size_of(exif_entries));
    const std::size_t at_gps = at_interop + (interop.empty() ? 0 : size_of(interop));
    const std::size_t at1 = at_gps + (gps.empty() ? 0 : size_of(gps));
    const std::size_t at2 = at1 + (ifd1.empty() ? 0 : size_of(ifd1));
    if (!exif.empty()) ifd0_entries[exif_pointer_index] = longs(34665, {static_cast<std::uint32_t>(at_exif)});
    if (!gps.empty()) ifd0_entries[gps_pointer_index] = longs(34853, {static_cast<std::uint32_t>(at_gps)});
    if (!interop.empty()) {
      exif_entries[interop_pointer_index] = longs(40965, {static_cast<std::uint32_t>(at_interop)});
    }

    Bytes out = little_ ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
    put(out, static_cast<std::uint32_t>(at0), 4);
    write_ifd(out, ifd0_entries, ifd1.empty() ? 0 : at1);
    if (!exif.empty()) write_ifd(out, exif_entries, 0);
    if (!interop.empty()) write_ifd(out, interop, 0);
    if (!gps.empty()) write_ifd(out, gps, 0);
    if (!ifd1.empty()) write_ifd(out, ifd1, ifd2.empty() ? 0 : at2);
    if (!ifd2.empty()) write_ifd(out, ifd2, 0);
    return out;
  }

  void put(Bytes& out, std::uint64_t value, int width) const {
    for (int i = 0; i < width; ++i) {
      const int shift = little_ ? 8 * i : 8 * (width - 1 - i);
      out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }

 private:
  static std::size_t padded(std::size_t n) { return n + (n & 1); }
  static std::size_t size_of(const std::vector<TiffEntry>& entries) {
    std::size_t size = 2 + 12 * entries.size() + 4;
    for (const auto& e : entries) {
      if (e.data.size() > 4) size += padded(e.data.size());
    }
    return size;
  }

  void write_ifd(Bytes& out, const std::vector<TiffEntry>& entries, std::size_t next) const {
    const std::size_t start = out.size();
    std::size_t data_at = start + 2 + 12 * entries.size() + 4;
    Bytes data_area;
    put(out, entries.size(), 2);
    for (const auto& e : entries) {
      put(out, e.tag, 2);
      put(out, e.type, 2);
      put(out, e.count, 4);
      if (e.data.size() <= 4) {
        Bytes word = e.data;
        word.resize(4, 0);
        out.insert(out.end(), word.begin(), word.end());
      } else {
        put(out, data_at + data_area.size(), 4);
        data_area.insert(data_area.end(), e.data.begin(), e.data.end());
        if (e.data.size() & 1) data_area.push_back(0);
      }
    }
    put(out, next, 4);
    out.insert(out.end(), data_area.begin(), data_area.end());
  }

  bool little_;
};

// A JPEG holding the block in its EXIF application segment.
inline Bytes jpeg_with_exif(const Bytes& tiff) {
  Bytes out = {0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0};  // start of image, a short APP0
  const std::size_t length = tiff.size() + 8;
  out.insert(out.end(), {0xff, 0xe1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  const std::string_view prefix("Exif\0\0", 6);
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xff, 0xda, 0, 2, 0xff, 0xd9});
  return out;
}

}  // namespace quillory::testing
