// TIFF through libtiff: the first directory, read through libtiff's RGBA interface, from the
// bytes in memory handed to libtiff as a mapped file. A fitted decode reads it a run of rows (or
// a row of tiles) at a time into the resample instead of into a whole picture.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/decode/cmyk_profile.h"
#include "core/decode/decoded_rows.h"
#include "core/decode/image_reader.h"
#include "core/decode/pixel_budget.h"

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
void unpremultiply(std::uint8_t* pixels, std::size_t count) {
  for (std::size_t at = 0; at < count * 4; at += 4) {
    const unsigned alpha = pixels[at + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      pixels[at + c] = static_cast<std::uint8_t>(std::min(255u, (pixels[at + c] * 255u + alpha / 2) / alpha));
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

CodecResult unreadable(const MemoryFile& file) {
  return make_unexpected(failure_text(file, "TIFF image data could not be read"));
}

// Rows for the whole picture, or straight into the resample when the decode is a fitted one (its
// size, reduced, chosen before any path is taken).
struct Fit {
  FitRequest request;
  FittedSize size;
};

DecodedRows rows_for(std::uint32_t width, std::uint32_t height, const Fit* fit) {
  if (fit == nullptr) return DecodedRows::whole(width, height);
  return DecodedRows::fitted(width, height, fit->request, fit->size);
}

// An 8-bit CMYK picture in strips with its own ICC profile: its scanlines as they are stored, then
// through the profile. None when the file is anything else, for the RGBA interface to read.
std::optional<CodecResult> decode_profiled_cmyk(TIFF* tif, const MemoryFile& file, std::uint64_t limit,
                                                const Fit* fit) {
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
  if (!buffer_size_within(width, height, 4, limit)) {
    return CodecResult(make_unexpected(budget_exceeded_text(width, height, limit)));
  }
  if (TIFFScanlineSize64(tif) != std::uint64_t{width} * 4) return std::nullopt;
  DecodedRows rows = rows_for(width, height, fit);
  const std::size_t row_bytes = std::size_t{width} * 4;
  const bool read = rows.fill(0, [&](std::uint8_t* room, std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* row = room + i * row_bytes;
      if (TIFFReadScanline(tif, row, static_cast<std::uint32_t>(first + i), 0) < 0) return false;
      profile->row_to_rgba(row, width);
    }
    return true;
  });
  if (!read) return unreadable(file);
  return CodecResult(rows.finish());
}

// An IEEE half-precision sample as a float.
float half_to_float(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1Fu;
  std::uint32_t mantissa = half & 0x3FFu;
  std::uint32_t bits = 0;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa != 0) {
    // Subnormal: shift the mantissa up until its leading one is the implicit bit.
    std::uint32_t shifted = 113;
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --shifted;
    }
    bits = sign | (shifted << 23) | ((mantissa & 0x3FFu) << 13);
  } else {
    bits = sign;
  }
  return std::bit_cast<float>(bits);
}

// 0.0 to 1.0 is the picture's range; what lies beyond (highlights of an HDR render, a
// processing's undershoot) is clipped.
std::uint8_t float_to_byte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// A picture of 16- or 32-bit floating-point samples (grey or RGB, with or without alpha), as
// scientific and HDR tools write, mapped to 8 bits; libtiff's RGBA interface reads no floats.
// None when the file is anything else.
std::optional<CodecResult> decode_float(TIFF* tif, const MemoryFile& file, std::uint64_t limit, const Fit* fit) {
  std::uint16_t format = SAMPLEFORMAT_UINT, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (format != SAMPLEFORMAT_IEEEFP || (bits != 16 && bits != 32) || planar != PLANARCONFIG_CONTIG) return std::nullopt;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 0) return std::nullopt;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
  if (!(grey && (samples == 1 || samples == 2)) && !(photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4))) {
    return std::nullopt;
  }
  const bool alpha = samples == 2 || samples == 4;
  std::uint16_t extra_count = 0;
  std::uint16_t* extra = nullptr;
  const bool associated = alpha && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) != 0 &&
                          extra_count > 0 && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const std::size_t sample_bytes = bits / 8;
  // A whole decode holds the samples as stored and the picture made of them while it converts.
  const auto size = buffer_size_within(width, height, 4 + samples * sample_bytes, limit);
  if (!size) return CodecResult(make_unexpected(budget_exceeded_text(width, height, limit)));
  const std::size_t pixel_bytes = samples * sample_bytes;
  const std::size_t stored_row_bytes = std::size_t{width} * pixel_bytes;
  std::uint32_t tile_width = 0, tile_height = 0;
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0 || TIFFTileSize64(tif) != std::uint64_t{tile_width} * tile_height * pixel_bytes) {
      return std::nullopt;
    }
  } else if (TIFFScanlineSize64(tif) != stored_row_bytes) {
    return std::nullopt;
  }
  // Tiles go a row of tiles at a time, strips a run of rows at a time.
  DecodedRows rows = rows_for(width, height, fit);
  const std::size_t run = tiled ? tile_height : std::min<std::size_t>(rows.rows_per_run(), height);
  std::vector<std::uint8_t> stored(run * stored_row_bytes);
  std::vector<std::uint8_t> tile(tiled ? static_cast<std::size_t>(TIFFTileSize64(tif)) : 0);
  const auto sample = [&](std::size_t at) {
    if (bits == 32) {
      float value = 0;
      std::memcpy(&value, stored.data() + at * 4, 4);
      return value;
    }
    std::uint16_t half = 0;
    std::memcpy(&half, stored.data() + at * 2, 2);
    return half_to_float(half);
  };
  const bool read = rows.fill(run, [&](std::uint8_t* room, std::size_t first_row, std::size_t count) {
    const auto y = static_cast<std::uint32_t>(first_row);
    if (tiled) {
      for (std::uint32_t tx = 0; tx < width; tx += tile_width) {
        if (TIFFReadTile(tif, tile.data(), tx, y, 0, 0) < 0) return false;
        const std::size_t columns = std::min(tile_width, width - tx);
        for (std::size_t i = 0; i < count; ++i) {
          std::memcpy(stored.data() + (i * width + tx) * pixel_bytes, tile.data() + i * tile_width * pixel_bytes,
                      columns * pixel_bytes);
        }
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (TIFFReadScanline(tif, stored.data() + i * stored_row_bytes, static_cast<std::uint32_t>(y + i), 0) < 0) {
          return false;
        }
      }
    }
    for (std::size_t i = 0; i < std::size_t{width} * count; ++i) {
      std::uint8_t* p = room + i * 4;
      const std::size_t first = i * samples;
      for (std::size_t c = 0; c < 3; ++c) p[c] = float_to_byte(sample(first + (grey ? 0 : c)));
      p[3] = alpha ? float_to_byte(sample(first + samples - 1)) : 255;
    }
    if (associated) unpremultiply(room, std::size_t{width} * count);
    return true;
  });
  if (!read) return unreadable(file);
  return CodecResult(rows.finish());
}

// A fitted decode through the RGBA interface: libtiff's own conversion of each kind of sample
// (its "put" routine, chosen by TIFFRGBAImageBegin) over rows read one by one from strips, or a
// row of tiles at a time, with the same arguments its whole-picture reader passes, so the pixels
// are the same. None where that reader does more than convert rows (separate planes, subsampled
// YCbCr, whose blocks span rows) and when libtiff refuses a row: the whole decode then reads it
// as before, and fails as before where the file is damaged.
std::optional<CodecResult> stream_rgba(TIFF* tif, TIFFRGBAImage& image, const Fit& fit) {
  if (image.isContig == 0 || image.photometric == PHOTOMETRIC_YCBCR || image.put.contig == nullptr) return std::nullopt;
  const std::uint32_t width = image.width;
  const std::uint32_t height = image.height;
  DecodedRows rows = rows_for(width, height, &fit);
  std::uint32_t tile_width = 0, tile_height = 0;
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0) return std::nullopt;
  }
  const std::size_t run = tiled ? tile_height : std::min<std::size_t>(rows.rows_per_run(), height);
  const auto scanline = static_cast<std::size_t>(TIFFScanlineSize64(tif));
  std::vector<std::uint8_t> stored(tiled ? static_cast<std::size_t>(TIFFTileSize64(tif)) : run * scanline);
  if (stored.empty()) return std::nullopt;
  const bool read = rows.fill(run, [&](std::uint8_t* pixels, std::size_t first, std::size_t rows_in_run) {
    auto* room = reinterpret_cast<std::uint32_t*>(pixels);
    const auto y = static_cast<std::uint32_t>(first);
    const auto count = static_cast<std::uint32_t>(rows_in_run);
    if (tiled) {
      for (std::uint32_t tx = 0; tx < width; tx += tile_width) {
        if (TIFFReadTile(tif, stored.data(), tx, y, 0, 0) < 0) return false;
        const std::uint32_t columns = std::min(tile_width, width - tx);
        image.put.contig(&image, room + tx, tx, y, columns, count, static_cast<std::int32_t>(tile_width - columns),
                         static_cast<std::int32_t>(width - columns), stored.data());
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (TIFFReadScanline(tif, stored.data() + i * scanline, y + i, 0) < 0) return false;
      }
      image.put.contig(&image, room, 0, y, width, count, 0, 0, stored.data());
    }
    if (image.alpha != 0) unpremultiply(pixels, std::size_t{width} * count);
    return true;
  });
  if (!read) return std::nullopt;
  return CodecResult(rows.finish());
}

// Each path reads a tile or strip whole into a buffer of its size (one a plane, for separate
// planes), so a block the header makes huge costs that much whatever the picture: a tile larger
// than the picture needs, or a block over the decode's limit, is refused before any buffer is
// made.
std::optional<std::string> oversized_block(TIFF* tif, std::uint64_t limit) {
  std::uint32_t width = 0, height = 0;
  std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled) {
    std::uint32_t tile_width = 0, tile_height = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (!tiles_fit_picture({tile_width, tile_height}, width, height)) {
      return "a TIFF tile of " + std::to_string(tile_width) + "x" + std::to_string(tile_height) +
             " is larger than its " + std::to_string(width) + "x" + std::to_string(height) + " picture needs";
    }
  }
  const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  const std::uint64_t block = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  if (block > limit / std::max<std::uint64_t>(planes, 1)) {
    return std::string(tiled ? "a TIFF tile" : "a TIFF strip") + " of " + std::to_string(block * planes) +
           " bytes is over the decoding limit of " + std::to_string(limit) + " bytes";
  }
  return std::nullopt;
}

struct OpenedTiff {
  MemoryFile file;
  std::unique_ptr<TIFF, TiffCloser> tif;
};

// The picture through the first path that takes it; a fitted decode may leave it to the whole
// one (none).
std::optional<CodecResult> decode(OpenedTiff& opened, std::uint64_t limit, const Fit* fit) {
  TIFF* tif = opened.tif.get();
  const MemoryFile& file = opened.file;
  if (auto refused = oversized_block(tif, limit)) return CodecResult(make_unexpected(std::move(*refused)));
  if (auto profiled = decode_profiled_cmyk(tif, file, limit, fit)) return profiled;
  if (auto floats = decode_float(tif, file, limit, fit)) return floats;
  char message[1024] = {};
  TIFFRGBAImage image{};
  if (TIFFRGBAImageOK(tif, message) == 0 || TIFFRGBAImageBegin(&image, tif, 1, message) == 0) {
    return CodecResult(make_unexpected(std::string(message)));
  }
  std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&image, TIFFRGBAImageEnd);
  const std::uint32_t width = image.width;
  const std::uint32_t height = image.height;
  if (!buffer_size_within(width, height, 4, limit)) {
    return CodecResult(make_unexpected(budget_exceeded_text(width, height, limit)));
  }
  // Rows come out in stored order, top row first: the orientation tag is the callers' to apply.
  image.req_orientation = ORIENTATION_TOPLEFT;
  image.orientation = ORIENTATION_TOPLEFT;
  // libtiff packs each pixel as ABGR in a 32-bit word, which is R, G, B, A in memory order on a
  // little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  if (fit != nullptr) return stream_rgba(tif, image, *fit);
  DecodedRows rows = DecodedRows::whole(width, height);
  const bool read = rows.fill(height, [&](std::uint8_t* pixels, std::size_t, std::size_t) {
    if (TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(pixels), width, height) == 0) return false;
    if (image.alpha != 0) unpremultiply(pixels, std::size_t{width} * height);
    return true;
  });
  if (!read) return unreadable(file);
  return CodecResult(rows.finish());
}

bool open_tiff(OpenedTiff& opened, std::uint64_t limit) {
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &opened.file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &opened.file);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(limit));
  opened.tif.reset(TIFFClientOpenExt("memory", "r", &opened.file, read_proc, write_proc, seek_proc, close_proc,
                                     size_proc, map_proc, unmap_proc, options.get()));
  return opened.tif != nullptr;
}

}  // namespace

CodecResult decode_tiff(Bytes bytes, std::uint64_t limit) {
  OpenedTiff opened{MemoryFile{bytes, 0, {}}, nullptr};
  if (!open_tiff(opened, limit)) return make_unexpected(failure_text(opened.file, "not a readable TIFF file"));
  return std::move(*decode(opened, limit, nullptr));
}

std::optional<FittedResult> decode_tiff_fitted(Bytes bytes, FitRequest request, std::uint64_t limit) {
  OpenedTiff opened{MemoryFile{bytes, 0, {}}, nullptr};
  if (!open_tiff(opened, limit)) return make_unexpected(failure_text(opened.file, "not a readable TIFF file"));
  std::uint32_t width = 0, height = 0;
  TIFFGetField(opened.tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(opened.tif.get(), TIFFTAG_IMAGELENGTH, &height);
  const std::optional<FittedSize> size = reduced_size(width, height, request);
  if (!size) return std::nullopt;
  // Tiles too tall to feed are the whole decode's.
  std::uint32_t tile_height = 0;
  if (TIFFIsTiled(opened.tif.get()) != 0 &&
      (TIFFGetField(opened.tif.get(), TIFFTAG_TILELENGTH, &tile_height) == 0 || tile_height > kTallestFittedTiles)) {
    return std::nullopt;
  }
  const Fit fit{request, *size};
  std::optional<CodecResult> decoded = decode(opened, limit, &fit);
  if (!decoded) return std::nullopt;
  if (!*decoded) return make_unexpected(std::move(decoded->error()));
  return SizedPreview{std::move(**decoded), width, height};
}

}  // namespace quillory
