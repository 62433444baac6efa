// TIFF through libtiff: the first directory, read through libtiff's RGBA interface, from the
// bytes in memory handed to libtiff as a mapped file.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/decode/cmyk_profile.h"
#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"

namespace quillory {

namespace {

struct MemoryFile {
  Bytes bytes;
  toff_t offset;
  std::string first_error;
};

MemoryFile* file_of(thandle_t handle) { return static_cast<MemoryFile*>(handle); }

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t length) {
  MemoryFile* file = file_of(handle);
  if (length <= 0 || file->offset >= file->bytes.size()) {
    return 0;
  }
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(length), file->bytes.size() - file->offset);
  std::memcpy(out, file->bytes.data() + file->offset, n);
  file->offset += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  MemoryFile* file = file_of(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) {
    base = file->offset;
  } else if (whence == SEEK_END) {
    base = file->bytes.size();
  }
  file->offset = base + offset;
  return file->offset;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return file_of(handle)->bytes.size(); }

// libtiff reads a mapped file in place and never writes to it when opened for reading. Its
// unmapped read of uncompressed tiles refuses tiles smaller than its read buffer ("Invalid tile
// byte count"), so tiled files from editors failed without the mapping.
int map_proc(thandle_t handle, void** base, toff_t* size) {
  MemoryFile* file = file_of(handle);
  *base = const_cast<std::uint8_t*>(file->bytes.data());
  *size = file->bytes.size();
  return 1;
}

void unmap_proc(thandle_t, void*, toff_t) {}

// The RGBA interface hands out alpha premultiplied, associated or not in the file; a decoded
// picture carries straight alpha.
void unpremultiply(DecodedImage& image) {
  for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4) {
    const unsigned alpha = image.pixels[at + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      image.pixels[at + c] = static_cast<std::uint8_t>(std::min(255u, (image.pixels[at + c] * 255u + alpha / 2) / alpha));
    }
  }
}

// Errors are kept per decode (the first one is the cause); warnings are dropped.
int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* file = static_cast<MemoryFile*>(user);
  if (file->first_error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    file->first_error = module != nullptr ? std::string(module) + ": " + text : std::string(text);
  }
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

std::string failure_text(const MemoryFile& file, const char* fallback) {
  return file.first_error.empty() ? std::string(fallback) : file.first_error;
}

// An 8-bit CMYK picture in strips with its own ICC profile: its scanlines as they are stored, then
// through the profile. None when the file is anything else, for the RGBA interface to read.
std::optional<CodecResult> decode_profiled_cmyk(TIFF* tif, const MemoryFile& file, std::uint64_t limit) {
  std::uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
  std::uint32_t width = 0, height = 0, icc_length = 0;
  void* icc = nullptr;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 0 || photometric != PHOTOMETRIC_SEPARATED) return std::nullopt;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (inkset != INKSET_CMYK || bits != 8 || samples != 4 || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tif) != 0) {
    return std::nullopt;
  }
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &icc_length, &icc) == 0 || icc == nullptr) return std::nullopt;
  const auto profile = CmykProfileTransform::from_icc(Bytes(static_cast<const std::uint8_t*>(icc), icc_length), false);
  if (!profile) return std::nullopt;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const auto size = buffer_size_within(width, height, 4, limit);
  if (!size) return CodecResult(make_unexpected(budget_exceeded_text(width, height, limit)));
  if (TIFFScanlineSize64(tif) != std::uint64_t{width} * 4) return std::nullopt;
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(*size, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.pixels.data() + std::size_t{y} * width * 4;
    if (TIFFReadScanline(tif, row, y, 0) < 0) {
      return CodecResult(make_unexpected(failure_text(file, "TIFF image data could not be read")));
    }
    profile->row_to_rgba(row, width);
  }
  return CodecResult(std::move(out));
}

}  // namespace

CodecResult decode_tiff(Bytes bytes, std::uint64_t limit) {
  MemoryFile file{bytes, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(limit));
  std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpenExt("memory", "r", &file, read_proc, write_proc, seek_proc, close_proc,
                        size_proc, map_proc, unmap_proc, options.get()));
  if (!tif) {
    return make_unexpected(failure_text(file, "not a readable TIFF file"));
  }
  if (auto profiled = decode_profiled_cmyk(tif.get(), file, limit)) return std::move(*profiled);
  char message[1024] = {};
  TIFFRGBAImage image{};
  if (TIFFRGBAImageOK(tif.get(), message) == 0 ||
      TIFFRGBAImageBegin(&image, tif.get(), 1, message) == 0) {
    return make_unexpected(std::string(message));
  }
  std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&image, TIFFRGBAImageEnd);
  const std::uint32_t width = image.width;
  const std::uint32_t height = image.height;
  const auto size = buffer_size_within(width, height, 4, limit);
  if (!size) {
    return make_unexpected(budget_exceeded_text(width, height, limit));
  }
  // Rows come out in stored order, top row first: the orientation tag is the callers' to apply.
  image.req_orientation = ORIENTATION_TOPLEFT;
  image.orientation = ORIENTATION_TOPLEFT;
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.assign(*size, 0);
  // libtiff packs each pixel as ABGR in a 32-bit word, which is R, G, B, A in memory order on a
  // little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  if (TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(out.pixels.data()), width,
                       height) == 0) {
    return make_unexpected(failure_text(file, "TIFF image data could not be read"));
  }
  if (image.alpha != 0) unpremultiply(out);
  return out;
}

}  // namespace quillory
