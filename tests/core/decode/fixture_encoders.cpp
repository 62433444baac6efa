#include "tests/core/decode/fixture_encoders.h"

#include <avif/avif.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <jxl/encode_cxx.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

namespace {

void put16(ByteVec& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(ByteVec& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

ByteVec pattern_rgba(std::uint32_t width, std::uint32_t height) {
  ByteVec px(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
      p[1] = static_cast<std::uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
      p[2] = 64;
      p[3] = 255;
    }
  }
  return px;
}

ByteVec encode_jpeg(std::uint32_t width, std::uint32_t height, JpegColour colour, int quality, const ByteVec& icc) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = colour == JpegColour::Rgb ? 3 : colour == JpegColour::Grey ? 1 : 4;
  cinfo.in_color_space = colour == JpegColour::Rgb    ? JCS_RGB
                         : colour == JpegColour::Grey ? JCS_GRAYSCALE
                                                      : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), static_cast<unsigned int>(icc.size()));
  const auto comps = static_cast<std::uint32_t>(cinfo.input_components);
  ByteVec row(std::size_t{width} * comps);
  while (cinfo.next_scanline < height) {
    const std::uint32_t y = cinfo.next_scanline;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint32_t c = 0; c < comps; ++c) {
        row[x * comps + c] = static_cast<std::uint8_t>(c == 0   ? x * 255 / std::max(1u, width - 1)
                                                       : c == 1 ? y * 255 / std::max(1u, height - 1)
                                                                : 64);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  ByteVec out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

ByteVec encode_cmyk_tiff(std::uint32_t width, std::uint32_t height, const ByteVec& icc) {
  TempDir dir;
  const std::string path = (dir.path() / "cmyk.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
  TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
  ByteVec row(std::size_t{width} * 4, 0);
  for (std::uint32_t y = 0; y < height; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return ByteVec(std::istreambuf_iterator<char>(in), {});
}

namespace {
int constant_lab(const cmsUInt16Number[], cmsUInt16Number out[], void* lab) {
  std::memcpy(out, lab, 3 * sizeof(cmsUInt16Number));
  return 1;
}
}  // namespace

ByteVec constant_cmyk_profile(double lightness, double a, double b) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);  // a plain 16-bit table: Little CMS writes no bare grid in a v4 profile
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  const cmsCIELab wanted{lightness, a, b};
  cmsUInt16Number encoded[3];
  cmsFloat2LabEncodedV2(encoded, &wanted);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
  cmsStageSampleCLut16bit(grid, constant_lab, encoded, 0);
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, grid);
  cmsWriteTag(profile, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  cmsUInt32Number length = 0;
  cmsSaveProfileToMem(profile, nullptr, &length);
  ByteVec bytes(length);
  cmsSaveProfileToMem(profile, bytes.data(), &length);
  cmsCloseProfile(profile);
  return bytes;
}

ByteVec encode_png(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                   bool sixteen_bit) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint16_t> wide;
  const void* buffer = rgba.data();
  if (sixteen_bit) {
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    wide.resize(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      wide[i] = static_cast<std::uint16_t>(rgba[i] * 257);
    }
    buffer = wide.data();
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, nullptr);
  ByteVec out(size);
  if (png_image_write_to_memory(&image, out.data(), &size, 0, buffer, 0, nullptr) == 0) {
    throw std::runtime_error(image.message);
  }
  out.resize(size);
  return out;
}

namespace {
void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<ByteVec*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
}  // namespace

ByteVec encode_png_interlaced(const ByteVec& rgba, std::uint32_t width, std::uint32_t height) {
  // Made before libpng may jump back here on an error.
  ByteVec out;
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t{y} * width * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("interlaced PNG could not be written");
  }
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<ByteVec*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
}  // namespace

ByteVec encode_gif(std::uint32_t width, std::uint32_t height) {
  ByteVec out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 2, 0, map);
  // Index 0 is transparent.
  GifByteType gce[4] = {0x01, 0, 0, 0};
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
  std::vector<GifPixelType> line(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      line[x] = static_cast<GifPixelType>((x + y) % 4);
    }
    EGifPutLine(gif, line.data(), static_cast<int>(width));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

namespace {

// A normal or zero float as IEEE half precision, the mantissa cut short.
std::uint16_t float_to_half(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  if ((bits & 0x7FFFFFFFu) == 0) return sign;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
  return static_cast<std::uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3FFu));
}

}  // namespace

ByteVec encode_float_tiff(const float* values, std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                          std::uint16_t samples, std::uint16_t photometric) {
  TempDir dir;
  const std::string path = (dir.path() / "f.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (samples == 2 || samples == 4) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  ByteVec row(std::size_t{width} * samples * (bits / 8));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint16_t c = 0; c < samples; ++c) {
        std::uint8_t* at = row.data() + (std::size_t{x} * samples + c) * (bits / 8);
        if (bits == 32) {
          std::memcpy(at, &values[x], 4);
        } else {
          const std::uint16_t half = float_to_half(values[x]);
          std::memcpy(at, &half, 2);
        }
      }
    }
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ByteVec encode_tiff(const ByteVec& rgba, std::uint32_t width, std::uint32_t height, TiffShape shape) {
  TempDir dir;
  const std::string path = (dir.path() / "f.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), shape.big ? "w8" : "w");
  const std::uint16_t samples = shape.alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, shape.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, shape.orientation);
  if (shape.alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  const auto pixel = [&](std::uint32_t x, std::uint32_t y, std::uint8_t* out) {
    std::memcpy(out, rgba.data() + (std::size_t{y} * width + x) * 4, samples);
  };
  if (shape.tiled) {
    // Uncompressed, as editors write tiles; edge tiles are padded to the full tile size.
    constexpr std::uint32_t kTile = 16;
    const std::uint32_t tile_height = shape.tile_height;
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tile_height);
    ByteVec tile(std::size_t{kTile} * tile_height * samples);
    for (std::uint32_t ty = 0; ty < height; ty += tile_height) {
      for (std::uint32_t tx = 0; tx < width; tx += kTile) {
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t y = ty; y < std::min(height, ty + tile_height); ++y) {
          for (std::uint32_t x = tx; x < std::min(width, tx + kTile); ++x) {
            pixel(x, y, tile.data() + ((y - ty) * kTile + (x - tx)) * samples);
          }
        }
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
    }
  } else if (shape.separate_planes) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    ByteVec row(width);
    for (std::uint16_t s = 0; s < samples; ++s) {
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) row[x] = rgba[(std::size_t{y} * width + x) * 4 + s];
        TIFFWriteScanline(tif, row.data(), y, s);
      }
    }
  } else {
    if (shape.jpeg) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    } else {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, shape.one_strip ? height : 4);
    }
    ByteVec row(std::size_t{width} * samples);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) pixel(x, y, row.data() + x * samples);
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
  }
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ByteVec encode_webp(const ByteVec& rgba, std::uint32_t width, std::uint32_t height) {
  std::uint8_t* mem = nullptr;
  const std::size_t size =
      WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                             static_cast<int>(width * 4), &mem);
  ByteVec out(mem, mem + size);
  WebPFree(mem);
  return out;
}

ByteVec encode_bmp24(const ByteVec& rgba, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  ByteVec out = {'B', 'M'};
  put32(out, 54 + stride * height);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, width);
  put32(out, height);  // bottom row first
  put16(out, 1);
  put16(out, 24);
  for (int i = 0; i < 6; ++i) {
    put32(out, 0);
  }
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint32_t y = height - 1 - row;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    out.resize(out.size() + (stride - width * 3), 0);
  }
  return out;
}

ByteVec encode_ico_png(const ByteVec& png, std::uint32_t width, std::uint32_t height) {
  ByteVec out;
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  out.push_back(static_cast<std::uint8_t>(width & 0xFF));
  out.push_back(static_cast<std::uint8_t>(height & 0xFF));
  out.push_back(0);
  out.push_back(0);
  put16(out, 1);
  put16(out, 32);
  put32(out, static_cast<std::uint32_t>(png.size()));
  put32(out, 22);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

ByteVec encode_jxl(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                   int orientation) {
  JxlEncoderPtr enc = JxlEncoderMake(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = width;
  info.ysize = height;
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.num_extra_channels = 1;
  info.alpha_bits = 8;
  info.uses_original_profile = JXL_TRUE;
  info.orientation = static_cast<JxlOrientation>(orientation);
  JxlEncoderSetBasicInfo(enc.get(), &info);
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  JxlEncoderSetColorEncoding(enc.get(), &colour);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlEncoderAddImageFrame(settings, &format, rgba.data(), rgba.size());
  JxlEncoderCloseInput(enc.get());
  ByteVec out(4096);
  std::uint8_t* next = out.data();
  std::size_t avail = out.size();
  for (;;) {
    const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &avail);
    if (status != JXL_ENC_NEED_MORE_OUTPUT) {
      if (status != JXL_ENC_SUCCESS) {
        throw std::runtime_error("JPEG XL encoding failed");
      }
      break;
    }
    const std::size_t used = static_cast<std::size_t>(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

namespace {
heif_error heif_write(heif_context*, const void* data, size_t size, void* user) {
  auto* out = static_cast<ByteVec*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
}  // namespace

ByteVec encode_heif(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                    heif_compression_format compression, heif_orientation orientation, int exif_orientation) {
  heif_init(nullptr);
  if (heif_have_encoder_for_format(compression) == 0) {
    return {};
  }
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(ctx, compression, &encoder);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  // Colour only: the decoders' paths for the primary picture are what the tests look at.
  heif_image_create(static_cast<int>(width), static_cast<int>(height), heif_colorspace_RGB,
                    heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, static_cast<int>(width),
                       static_cast<int>(height), 8);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::memcpy(plane + std::size_t{y} * static_cast<std::size_t>(stride) + x * 3,
                  rgba.data() + (std::size_t{y} * width + x) * 4, 3);
    }
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = orientation;
  heif_image_handle* handle = nullptr;
  heif_context_encode_image(ctx, image, encoder, options, &handle);
  if (exif_orientation != 0 && handle != nullptr) {
    // A big-endian TIFF block with one field: Orientation (0x0112), SHORT, 1 value.
    const std::uint8_t exif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                 0, static_cast<std::uint8_t>(exif_orientation), 0, 0, 0, 0, 0, 0};
    heif_context_add_exif_metadata(ctx, handle, exif, sizeof exif);
  }
  if (handle != nullptr) heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  ByteVec out;
  heif_writer writer{1, heif_write};
  heif_context_write(ctx, &writer, &out);
  heif_context_free(ctx);
  return out;
}

ByteVec encode_avif_sequence(const std::vector<ByteVec>& frames, std::uint32_t width, std::uint32_t height,
                             AvifTransforms transforms, bool still) {
  if (avifCodecName(AVIF_CODEC_CHOICE_AUTO, AVIF_CODEC_FLAG_CAN_ENCODE) == nullptr) return {};
  avifEncoder* encoder = avifEncoderCreate();
  encoder->speed = AVIF_SPEED_FASTEST;
  avifRWData output = AVIF_DATA_EMPTY;
  bool ok = true;
  for (const ByteVec& frame : frames) {
    avifImage* image = avifImageCreate(width, height, 8, AVIF_PIXEL_FORMAT_YUV444);
    if (transforms.quarter_turns != 0) {
      image->transformFlags |= AVIF_TRANSFORM_IROT;
      image->irot.angle = static_cast<std::uint8_t>(transforms.quarter_turns);
    }
    if (transforms.mirror_mode >= 0) {
      image->transformFlags |= AVIF_TRANSFORM_IMIR;
      image->imir.mode = static_cast<std::uint8_t>(transforms.mirror_mode);
    }
    if (transforms.crop_width != 0) {
      const avifCropRect rect{transforms.crop_x, transforms.crop_y, transforms.crop_width, transforms.crop_height};
      avifDiagnostics diag{};
      ok = ok && avifCleanApertureBoxConvertCropRect(&image->clap, &rect, width, height, AVIF_PIXEL_FORMAT_YUV444,
                                                     &diag) == AVIF_TRUE;
      image->transformFlags |= AVIF_TRANSFORM_CLAP;
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.pixels = const_cast<std::uint8_t*>(frame.data());
    rgb.rowBytes = width * 4;
    ok = ok && avifImageRGBToYUV(image, &rgb) == AVIF_RESULT_OK &&
         avifEncoderAddImage(encoder, image, 1, still ? AVIF_ADD_IMAGE_FLAG_SINGLE : AVIF_ADD_IMAGE_FLAG_NONE) ==
             AVIF_RESULT_OK;
    avifImageDestroy(image);
  }
  ok = ok && avifEncoderFinish(encoder, &output) == AVIF_RESULT_OK;
  ByteVec out;
  if (ok) out.assign(output.data, output.data + output.size);
  avifRWDataFree(&output);
  // libavif also lists the still-image brands, which some encoders leave out; without them the
  // file is a sequence only, as libheif cannot read it.
  const std::size_t ftyp_end = out.size() >= 8 ? std::min<std::size_t>(out.size(), out[3]) : 0;
  for (std::size_t at = 8; !still && at + 4 <= ftyp_end; at += 4) {
    if (std::memcmp(out.data() + at, "avif", 4) == 0) std::memcpy(out.data() + at, "avis", 4);
    if (std::memcmp(out.data() + at, "mif1", 4) == 0) std::memcpy(out.data() + at, "msf1", 4);
  }
  avifEncoderDestroy(encoder);
  return out;
}

}  // namespace quillory::testing
