// GIF through giflib: the first frame, placed on the logical screen, as RGBA.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"

namespace quillory {

namespace {

struct MemoryStream {
  Bytes bytes;
  std::size_t offset;
};

int read_from_memory(GifFileType* gif, GifByteType* out, int length) {
  auto* stream = static_cast<MemoryStream*>(gif->UserData);
  const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0));
  const std::size_t n = std::min(wanted, stream->bytes.size() - stream->offset);
  std::memcpy(out, stream->bytes.data() + stream->offset, n);
  stream->offset += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? std::string(text) : "GIF error " + std::to_string(code);
}

// The transparent index of the graphic control extension that precedes the first image, or -1.
int transparent_index(const GifByteType* extension) {
  if (extension[0] >= 4 && (extension[1] & 0x01) != 0) {
    return extension[4];
  }
  return -1;
}

// The row of the frame that the n-th line read belongs to, for interlaced frames.
int interlaced_row(int n, int height) {
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows_in_pass =
        height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows_in_pass) {
      return kStart[pass] + n * kStep[pass];
    }
    n -= rows_in_pass;
  }
  return height - 1;
}

constexpr std::uint8_t kMissingGrey = 128;

// The frame's rows that no line reached, opaque grey within the logical screen.
void fill_rows_not_read(DecodedImage& out, const GifImageDesc& desc, const std::vector<bool>& row_read) {
  const auto left = static_cast<std::uint32_t>(std::clamp<long long>(desc.Left, 0, out.width));
  const auto right = static_cast<std::uint32_t>(std::clamp<long long>(static_cast<long long>(desc.Left) + desc.Width, 0, out.width));
  for (std::size_t row = 0; row < row_read.size(); ++row) {
    const long long y = static_cast<long long>(desc.Top) + static_cast<long long>(row);
    if (row_read[row] || y < 0 || y >= out.height) continue;
    std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(y) * out.width + left) * 4;
    for (std::uint32_t x = left; x < right; ++x, p += 4) {
      p[0] = p[1] = p[2] = kMissingGrey;
      p[3] = 255;
    }
  }
}

}  // namespace

CodecResult decode_gif(Bytes bytes, std::uint64_t limit) {
  MemoryStream stream{bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&stream, read_from_memory, &error));
  if (!gif) {
    return make_unexpected(gif_error(error));
  }
  const auto screen_width = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
  const auto screen_height = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
  const auto size = buffer_size_within(screen_width, screen_height, 4, limit);
  if (!size) {
    if (screen_width == 0 || screen_height == 0) {
      return make_unexpected(std::string("GIF screen has no pixels"));
    }
    return make_unexpected(budget_exceeded_text(screen_width, screen_height, limit));
  }
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      return make_unexpected(gif_error(gif->Error));
    }
    if (record == TERMINATE_RECORD_TYPE) {
      return make_unexpected(std::string("GIF holds no image"));
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) {
        return make_unexpected(gif_error(gif->Error));
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr) {
        transparent = transparent_index(extension);
      }
      while (extension != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) {
          return make_unexpected(gif_error(gif->Error));
        }
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) {
      continue;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      return make_unexpected(gif_error(gif->Error));
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) {
      return make_unexpected(std::string("GIF frame has no colour table"));
    }
    if (desc.Width <= 0 || desc.Height <= 0) {
      return make_unexpected(std::string("GIF frame has no pixels"));
    }
    DecodedImage out;
    out.width = screen_width;
    out.height = screen_height;
    out.pixels.assign(std::size_t{screen_width} * screen_height * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    std::vector<bool> row_read(static_cast<std::size_t>(desc.Height), false);
    for (int n = 0; n < desc.Height; ++n) {
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
        if (n == 0) return make_unexpected(gif_error(gif->Error));
        // The file ends inside the frame: the rows it holds, grey below, as image viewers show it.
        fill_rows_not_read(out, desc, row_read);
        return out;
      }
      const int frame_row = desc.Interlace ? interlaced_row(n, desc.Height) : n;
      row_read[static_cast<std::size_t>(frame_row)] = true;
      const int y = desc.Top + frame_row;
      if (y < 0 || static_cast<std::uint32_t>(y) >= screen_height) {
        continue;
      }
      for (int i = 0; i < desc.Width; ++i) {
        const int x = desc.Left + i;
        const int index = line[static_cast<std::size_t>(i)];
        if (x < 0 || static_cast<std::uint32_t>(x) >= screen_width || index == transparent ||
            index >= map->ColorCount) {
          continue;
        }
        const GifColorType& colour = map->Colors[index];
        std::uint8_t* p =
            out.pixels.data() + (std::size_t{static_cast<std::uint32_t>(y)} * screen_width +
                                 static_cast<std::uint32_t>(x)) *
                                    4;
        p[0] = colour.Red, p[1] = colour.Green, p[2] = colour.Blue, p[3] = 255;
      }
    }
    return out;
  }
}

}  // namespace quillory
