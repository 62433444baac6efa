#include "tests/support/dng_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <jpeglib.h>

namespace quillory::testing {
namespace {

enum : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One little-endian TIFF directory; values longer than 4 bytes follow the directory.
class Ifd {
 public:
  void shorts(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t v : values) put16(data, v);
    add(tag, kShort, static_cast<std::uint32_t>(values.size()), data);
  }
  void longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t v : values) put32(data, v);
    add(tag, kLong, static_cast<std::uint32_t>(values.size()), data);
  }
  void bytes(std::uint16_t tag, std::initializer_list<std::uint8_t> values) {
    add(tag, kByte, static_cast<std::uint32_t>(values.size()), std::vector<std::uint8_t>(values));
  }
  void ascii(std::uint16_t tag, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    add(tag, kAscii, static_cast<std::uint32_t>(data.size()), data);
  }
  // Pairs of numerator and denominator.
  void rationals(std::uint16_t tag, std::uint16_t type, std::initializer_list<std::int32_t> pairs) {
    std::vector<std::uint8_t> data;
    for (std::int32_t v : pairs) put32(data, static_cast<std::uint32_t>(v));
    add(tag, type, static_cast<std::uint32_t>(pairs.size() / 2), data);
  }

  std::size_t size() const {
    std::size_t total = 2 + 12 * entries_.size() + 4;
    for (const Entry& e : entries_) {
      if (e.data.size() > 4) total += e.data.size() + (e.data.size() & 1);
    }
    return total;
  }

  void write(std::vector<std::uint8_t>& out, std::uint32_t next_ifd) const {
    std::vector<Entry> sorted = entries_;
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const std::size_t start = out.size();
    std::size_t overflow = start + 2 + 12 * sorted.size() + 4;
    put16(out, static_cast<std::uint32_t>(sorted.size()));
    std::vector<std::uint8_t> tail;
    for (const Entry& e : sorted) {
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, e.count);
      if (e.data.size() <= 4) {
        std::vector<std::uint8_t> inline_value = e.data;
        inline_value.resize(4, 0);
        out.insert(out.end(), inline_value.begin(), inline_value.end());
      } else {
        put32(out, static_cast<std::uint32_t>(overflow + tail.size()));
        tail.insert(tail.end(), e.data.begin(), e.data.end());
        if (e.data.size() & 1) tail.push_back(0);
      }
    }
    put32(out, next_ifd);
    out.insert(out.end(), tail.begin(), tail.end());
  }

 private:
  struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> data;
  };
  void add(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
           std::vector<std::uint8_t> data) {
    entries_.push_back(Entry{tag, type, count, std::move(data)});
  }
  std::vector<Entry> entries_;
};

std::uint8_t gradient(std::uint32_t pos, std::uint32_t extent) {
  return static_cast<std::uint8_t>(extent <= 1 ? 0 : pos * 255 / (extent - 1));
}

std::vector<std::uint8_t> gradient_rgb(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.push_back(gradient(x, width));
      rgb.push_back(128);
      rgb.push_back(gradient(y, height));
    }
  }
  return rgb;
}

// An RGGB mosaic: red rises to the right, blue downwards, green stays in the middle.
std::vector<std::uint8_t> mosaic(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(width) * height * 2);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t v;
      if ((y & 1) == 0 && (x & 1) == 0) {
        v = 4000 + gradient(x, width) * 200u;
      } else if ((y & 1) == 1 && (x & 1) == 1) {
        v = 4000 + gradient(y, height) * 200u;
      } else {
        v = 20000;
      }
      put16(data, v);
    }
  }
  return data;
}

}  // namespace

std::vector<std::uint8_t> encode_test_jpeg(std::uint32_t width, std::uint32_t height) {
  return encode_rgb_jpeg(gradient_rgb(width, height), width, height, 90);
}

std::vector<std::uint8_t> encode_rgb_jpeg(const std::vector<std::uint8_t>& rgb,
                                          std::uint32_t width, std::uint32_t height, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_len = 0;
  jpeg_mem_dest(&cinfo, &out, &out_len);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> jpeg(out, out + out_len);
  std::free(out);
  return jpeg;
}

std::vector<std::uint8_t> write_dng(const DngSpec& spec) {
  const std::vector<std::uint8_t> raw =
      spec.stripped ? std::vector<std::uint8_t>(std::size_t{spec.width} * spec.height * 2, 0) : mosaic(spec.width, spec.height);
  std::vector<std::uint8_t> preview;
  if (spec.preview == DngPreview::Jpeg) {
    preview = encode_test_jpeg(spec.preview_width, spec.preview_height);
  } else if (spec.preview == DngPreview::Bitmap) {
    preview = gradient_rgb(spec.preview_width, spec.preview_height);
  }
  const bool has_preview = spec.preview != DngPreview::None;

  // The offsets are patched in once the sizes are known; sizes do not depend on them.
  auto main_ifd = [&](std::uint32_t strip_at, std::uint32_t sub_ifd_at) {
    Ifd ifd;
    ifd.longs(254, {0});
    ifd.longs(256, {spec.width});
    ifd.longs(257, {spec.height});
    ifd.shorts(258, {16});
    ifd.shorts(259, {1});
    ifd.shorts(262, {32803});
    ifd.ascii(271, "Quillory");
    ifd.ascii(272, "Test Mosaic");
    ifd.longs(273, {strip_at});
    ifd.shorts(274, {spec.orientation});
    ifd.shorts(277, {1});
    ifd.longs(278, {spec.height});
    ifd.longs(279, {static_cast<std::uint32_t>(raw.size())});
    ifd.shorts(284, {1});
    if (has_preview) ifd.longs(330, {sub_ifd_at});
    ifd.shorts(33421, {2, 2});
    ifd.bytes(33422, {0, 1, 1, 2});
    ifd.bytes(50706, {1, 4, 0, 0});
    ifd.ascii(50708, "Quillory Test Mosaic");
    ifd.longs(50717, {65535});
    ifd.rationals(50721, kSRational,
                  {10000, 10000, 0, 10000, 0, 10000, 0, 10000, 10000, 10000, 0, 10000, 0, 10000,
                   0, 10000, 10000, 10000});
    ifd.rationals(50728, kRational, {1, 1, 1, 1, 1, 1});
    ifd.shorts(50778, {21});
    return ifd;
  };
  auto preview_ifd = [&](std::uint32_t data_at) {
    Ifd ifd;
    ifd.longs(254, {1});
    ifd.longs(256, {spec.preview_width});
    ifd.longs(257, {spec.preview_height});
    ifd.shorts(258, {8, 8, 8});
    ifd.shorts(259, {spec.preview == DngPreview::Jpeg ? 7u : 1u});
    ifd.shorts(262, {spec.preview == DngPreview::Jpeg ? 6u : 2u});
    ifd.longs(273, {data_at});
    ifd.shorts(277, {3});
    ifd.longs(278, {spec.preview_height});
    ifd.longs(279, {static_cast<std::uint32_t>(preview.size())});
    ifd.shorts(284, {1});
    return ifd;
  };

  const std::uint32_t main_at = 8;
  const auto main_size = static_cast<std::uint32_t>(main_ifd(0, 0).size());
  const std::uint32_t sub_at = main_at + main_size;
  const auto sub_size = has_preview ? static_cast<std::uint32_t>(preview_ifd(0).size()) : 0u;
  const std::uint32_t strip_at = sub_at + sub_size;
  const auto preview_at = static_cast<std::uint32_t>(strip_at + raw.size());

  std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
  put32(out, main_at);
  main_ifd(strip_at, sub_at).write(out, 0);
  if (has_preview) preview_ifd(preview_at).write(out, 0);
  out.insert(out.end(), raw.begin(), raw.end());
  out.insert(out.end(), preview.begin(), preview.end());
  return out;
}

}  // namespace quillory::testing
