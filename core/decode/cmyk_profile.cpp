#include "core/decode/cmyk_profile.h"

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace quillory {

namespace {

struct ProfileClose {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};

}  // namespace

std::optional<CmykProfileTransform> CmykProfileTransform::from_icc(Bytes icc, bool inverted) {
  if (icc.empty() || icc.size() > UINT32_MAX) return std::nullopt;
  std::unique_ptr<void, ProfileClose> input(
      cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!input || cmsGetColorSpace(input.get()) != cmsSigCmykData) return std::nullopt;
  std::unique_ptr<void, ProfileClose> srgb(cmsCreate_sRGBProfile());
  if (!srgb) return std::nullopt;
  // No cache: one transform may serve rows on several threads.
  cmsHTRANSFORM transform = cmsCreateTransform(input.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(),
                                               TYPE_RGBA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (transform == nullptr) return std::nullopt;
  return CmykProfileTransform(std::shared_ptr<void>(transform, cmsDeleteTransform));
}

void CmykProfileTransform::row_to_rgba(std::uint8_t* row, std::uint32_t width) const {
  thread_local std::vector<std::uint8_t> cmyk;
  cmyk.assign(row, row + std::size_t{width} * 4);
  cmsDoTransform(transform_.get(), cmyk.data(), row, width);
  for (std::uint32_t x = 0; x < width; ++x) row[std::size_t{x} * 4 + 3] = 255;
}

void cmyk_row_to_rgba(std::uint8_t* row, std::uint32_t width, bool inverted) {
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t* p = row + std::size_t{x} * 4;
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    }
    p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    p[3] = 255;
  }
}

}  // namespace quillory
