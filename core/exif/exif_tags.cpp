#include "core/exif/exif_tags.h"

#include <array>
#include <map>
#include <utility>
#include <span>

#include "core/exif/exif_values.h"

namespace quillory::exif {

namespace {

struct CodeText {
  std::uint32_t code;
  std::string_view text;
};

// A unit: fixed text before the value, fixed text after it, then optionally the display text
// of another field of the same directory (its default code when it is missing).
struct Unit {
  std::string_view before = {};
  std::string_view after = {};
  std::uint16_t other_tag = 0;
  std::optional<std::uint32_t> other_default = {};
};

struct TagInfo {
  Context context;
  std::uint16_t number;
  std::string_view name;
  // Codes rendered as words; a code outside the list reads "[reserved <short_name> <code>]".
  std::string_view short_name = {};
  std::span<const CodeText> codes = {};
  std::optional<Unit> unit = {};
};

constexpr CodeText kOrientation[] = {
    {1, "row 0 at top and column 0 at left"},    {2, "row 0 at top and column 0 at right"},
    {3, "row 0 at bottom and column 0 at right"}, {4, "row 0 at bottom and column 0 at left"},
    {5, "row 0 at left and column 0 at top"},    {6, "row 0 at right and column 0 at top"},
    {7, "row 0 at right and column 0 at bottom"}, {8, "row 0 at left and column 0 at bottom"}};
constexpr CodeText kResolutionUnit[] = {{1, "no absolute unit"}, {2, "inch"}, {3, "cm"}};
constexpr CodeText kYCbCrPositioning[] = {{1, "centered"}, {2, "co-sited"}};
constexpr CodeText kExposureProgram[] = {
    {0, "not defined"},      {1, "manual"},          {2, "normal program"},
    {3, "aperture priority"}, {4, "shutter priority"}, {5, "creative program"},
    {6, "action program"},   {7, "portrait mode"},   {8, "landscape mode"}};
constexpr CodeText kMeteringMode[] = {{0, "unknown"}, {1, "average"},   {2, "center-weighted average"},
                                      {3, "spot"},    {4, "multi-spot"}, {5, "pattern"},
                                      {6, "partial"}, {255, "other"}};
constexpr CodeText kColorSpace[] = {{1, "sRGB"}, {65535, "uncalibrated"}};
constexpr CodeText kSensingMethod[] = {{1, "not defined"},
                                       {2, "one-chip color area sensor"},
                                       {3, "two-chip color area sensor"},
                                       {4, "three-chip color area sensor"},
                                       {5, "color sequential area sensor"},
                                       {7, "trilinear sensor"},
                                       {8, "color sequential linear sensor"}};
constexpr CodeText kCustomRendered[] = {{0, "normal process"}, {1, "custom process"}};
constexpr CodeText kExposureMode[] = {{0, "auto exposure"}, {1, "manual exposure"}, {2, "auto bracket"}};
constexpr CodeText kWhiteBalance[] = {{0, "auto white balance"}, {1, "manual white balance"}};
constexpr CodeText kSceneCaptureType[] = {{0, "standard"}, {1, "landscape"}, {2, "portrait"}, {3, "night scene"}};
constexpr CodeText kGainControl[] = {
    {0, "none"}, {1, "low gain up"}, {2, "high gain up"}, {3, "low gain down"}, {4, "high gain down"}};
constexpr CodeText kContrast[] = {{0, "normal"}, {1, "soft"}, {2, "hard"}};
constexpr CodeText kSaturation[] = {{0, "normal"}, {1, "low saturation"}, {2, "high saturation"}};
constexpr CodeText kSubjectDistanceRange[] = {{0, "unknown"}, {1, "macro"}, {2, "close view"}, {3, "distant view"}};
constexpr CodeText kAltitudeRef[] = {{0, "above sea level"}, {1, "below sea level"}};

constexpr std::uint16_t kResolutionUnitTag = 296;
constexpr std::uint16_t kFocalPlaneResolutionUnitTag = 41488;
constexpr Unit kPixelsPerResolutionUnit{"", " pixels per ", kResolutionUnitTag, 2};
constexpr Unit kPixelsPerFocalPlaneUnit{"", " pixels per ", kFocalPlaneResolutionUnitTag, 2};

using C = Context;
const TagInfo kTags[] = {
    {C::Tiff, 256, "ImageWidth"},
    {C::Tiff, 257, "ImageLength"},
    {C::Tiff, 258, "BitsPerSample"},
    {C::Tiff, 259, "Compression"},
    {C::Tiff, 262, "PhotometricInterpretation"},
    {C::Tiff, 270, "ImageDescription"},
    {C::Tiff, tag::kMake, "Make"},
    {C::Tiff, tag::kModel, "Model"},
    {C::Tiff, 273, "StripOffsets"},
    {C::Tiff, tag::kOrientation, "Orientation", "orientation", kOrientation},
    {C::Tiff, 277, "SamplesPerPixel"},
    {C::Tiff, 278, "RowsPerStrip"},
    {C::Tiff, 279, "StripByteCounts"},
    {C::Tiff, 282, "XResolution", {}, {}, kPixelsPerResolutionUnit},
    {C::Tiff, 283, "YResolution", {}, {}, kPixelsPerResolutionUnit},
    {C::Tiff, 284, "PlanarConfiguration"},
    {C::Tiff, kResolutionUnitTag, "ResolutionUnit", "resolution unit", kResolutionUnit},
    {C::Tiff, 301, "TransferFunction"},
    {C::Tiff, 305, "Software"},
    {C::Tiff, tag::kDateTime, "DateTime"},
    {C::Tiff, 315, "Artist"},
    {C::Tiff, 318, "WhitePoint"},
    {C::Tiff, 319, "PrimaryChromaticities"},
    {C::Tiff, 513, "JPEGInterchangeFormat"},
    {C::Tiff, 514, "JPEGInterchangeFormatLength"},
    {C::Tiff, 529, "YCbCrCoefficients"},
    {C::Tiff, 530, "YCbCrSubSampling"},
    {C::Tiff, 531, "YCbCrPositioning", "YCbCr positioning", kYCbCrPositioning},
    {C::Tiff, 532, "ReferenceBlackWhite"},
    {C::Tiff, 33432, "Copyright"},
    {C::Tiff, 34665, "ExifIFDPointer"},
    {C::Tiff, 34853, "GPSInfoIFDPointer"},

    {C::Exif, 33434, "ExposureTime", {}, {}, Unit{"", " s"}},
    {C::Exif, 33437, "FNumber"},
    {C::Exif, 34850, "ExposureProgram", "exposure program", kExposureProgram},
    {C::Exif, 34852, "SpectralSensitivity"},
    {C::Exif, 34855, "PhotographicSensitivity"},
    {C::Exif, 34856, "OECF"},
    {C::Exif, 34864, "SensitivityType"},
    {C::Exif, 34865, "StandardOutputSensitivity"},
    {C::Exif, 34866, "RecommendedExposureIndex"},
    {C::Exif, 34867, "ISOSpeed"},
    {C::Exif, 34868, "ISOSpeedLatitudeyyy"},
    {C::Exif, 34869, "ISOSpeedLatitudezzz"},
    {C::Exif, 36864, "ExifVersion"},
    {C::Exif, tag::kDateTimeOriginal, "DateTimeOriginal"},
    {C::Exif, tag::kDateTimeDigitized, "DateTimeDigitized"},
    {C::Exif, tag::kOffsetTime, "OffsetTime"},
    {C::Exif, tag::kOffsetTimeOriginal, "OffsetTimeOriginal"},
    {C::Exif, tag::kOffsetTimeDigitized, "OffsetTimeDigitized"},
    {C::Exif, 37121, "ComponentsConfiguration"},
    {C::Exif, 37122, "CompressedBitsPerPixel"},
    {C::Exif, 37377, "ShutterSpeedValue"},
    {C::Exif, 37378, "ApertureValue"},
    {C::Exif, 37379, "BrightnessValue"},
    {C::Exif, 37380, "ExposureBiasValue"},
    {C::Exif, 37381, "MaxApertureValue"},
    {C::Exif, 37382, "SubjectDistance", {}, {}, Unit{"", " m"}},
    {C::Exif, 37383, "MeteringMode", "metering mode", kMeteringMode},
    {C::Exif, 37384, "LightSource"},
    {C::Exif, 37385, "Flash"},
    {C::Exif, 37386, "FocalLength", {}, {}, Unit{"", " mm"}},
    {C::Exif, 37396, "SubjectArea"},
    {C::Exif, 37500, "MakerNote"},
    {C::Exif, tag::kUserComment, "UserComment"},
    {C::Exif, 37520, "SubSecTime"},
    {C::Exif, 37521, "SubSecTimeOriginal"},
    {C::Exif, 37522, "SubSecTimeDigitized"},
    {C::Exif, 37888, "Temperature"},
    {C::Exif, 37889, "Humidity"},
    {C::Exif, 37890, "Pressure"},
    {C::Exif, 37891, "WaterDepth"},
    {C::Exif, 37892, "Acceleration"},
    {C::Exif, 37893, "CameraElevationAngle"},
    {C::Exif, 40960, "FlashpixVersion"},
    {C::Exif, 40961, "ColorSpace", "color space", kColorSpace},
    {C::Exif, tag::kPixelXDimension, "PixelXDimension"},
    {C::Exif, tag::kPixelYDimension, "PixelYDimension"},
    {C::Exif, 40964, "RelatedSoundFile"},
    {C::Exif, 40965, "InteropIFDPointer"},
    {C::Exif, 41483, "FlashEnergy"},
    {C::Exif, 41484, "SpatialFrequencyResponse"},
    {C::Exif, 41486, "FocalPlaneXResolution", {}, {}, kPixelsPerFocalPlaneUnit},
    {C::Exif, 41487, "FocalPlaneYResolution", {}, {}, kPixelsPerFocalPlaneUnit},
    {C::Exif, kFocalPlaneResolutionUnitTag, "FocalPlaneResolutionUnit", "focal plane resolution unit",
     kResolutionUnit},
    {C::Exif, 41492, "SubjectLocation"},
    {C::Exif, 41493, "ExposureIndex"},
    {C::Exif, 41495, "SensingMethod", "sensing method", kSensingMethod},
    {C::Exif, 41728, "FileSource"},
    {C::Exif, 41729, "SceneType"},
    {C::Exif, 41730, "CFAPattern"},
    {C::Exif, tag::kCustomRendered, "CustomRendered", "custom rendered", kCustomRendered},
    {C::Exif, 41986, "ExposureMode", "exposure mode", kExposureMode},
    {C::Exif, 41987, "WhiteBalance", "white balance mode", kWhiteBalance},
    {C::Exif, 41988, "DigitalZoomRatio"},
    {C::Exif, 41989, "FocalLengthIn35mmFilm", {}, {}, Unit{"", " mm"}},
    {C::Exif, 41990, "SceneCaptureType", "scene capture type", kSceneCaptureType},
    {C::Exif, 41991, "GainControl", "gain control", kGainControl},
    {C::Exif, 41992, "Contrast", "contrast", kContrast},
    {C::Exif, 41993, "Saturation", "saturation", kSaturation},
    {C::Exif, 41994, "Sharpness", "sharpness", kContrast},
    {C::Exif, 41995, "DeviceSettingDescription"},
    {C::Exif, 41996, "SubjectDistanceRange", "subject distance range", kSubjectDistanceRange},
    {C::Exif, 42016, "ImageUniqueID"},
    {C::Exif, 42032, "CameraOwnerName"},
    {C::Exif, 42033, "BodySerialNumber"},
    {C::Exif, 42034, "LensSpecification"},
    {C::Exif, 42035, "LensMake"},
    {C::Exif, tag::kLensModel, "LensModel"},
    {C::Exif, 42037, "LensSerialNumber"},
    {C::Exif, 42240, "Gamma"},

    {C::Gps, 0, "GPSVersionID"},
    {C::Gps, tag::kGpsLatitudeRef, "GPSLatitudeRef"},
    {C::Gps, tag::kGpsLatitude, "GPSLatitude"},
    {C::Gps, tag::kGpsLongitudeRef, "GPSLongitudeRef"},
    {C::Gps, tag::kGpsLongitude, "GPSLongitude"},
    {C::Gps, 5, "GPSAltitudeRef", "GPS altitude ref", kAltitudeRef},
    {C::Gps, 6, "GPSAltitude", {}, {}, Unit{"", " m"}},
    {C::Gps, 7, "GPSTimeStamp"},
    {C::Gps, 8, "GPSSatellites"},
    {C::Gps, 9, "GPSStatus"},
    {C::Gps, 10, "GPSMeasureMode"},
    {C::Gps, 11, "GPSDOP"},
    {C::Gps, 12, "GPSSpeedRef"},
    {C::Gps, 13, "GPSSpeed"},
    {C::Gps, 14, "GPSTrackRef"},
    {C::Gps, 15, "GPSTrack"},
    {C::Gps, 16, "GPSImgDirectionRef"},
    {C::Gps, 17, "GPSImgDirection"},
    {C::Gps, 18, "GPSMapDatum"},
    {C::Gps, 19, "GPSDestLatitudeRef"},
    {C::Gps, 20, "GPSDestLatitude"},
    {C::Gps, 21, "GPSDestLongitudeRef"},
    {C::Gps, 22, "GPSDestLongitude"},
    {C::Gps, 23, "GPSDestBearingRef"},
    {C::Gps, 24, "GPSDestBearing"},
    {C::Gps, 25, "GPSDestDistanceRef"},
    {C::Gps, 26, "GPSDestDistance"},
    {C::Gps, 27, "GPSProcessingMethod"},
    {C::Gps, 28, "GPSAreaInformation"},
    {C::Gps, 29, "GPSDateStamp"},
    {C::Gps, 30, "GPSDifferential"},
    {C::Gps, 31, "GPSHPositioningError"},

    {C::Interop, 1, "InteroperabilityIndex"},
    {C::Interop, 2, "InteroperabilityVersion"},
};

const TagInfo* find_tag(Context context, std::uint16_t number) {
  using Key = std::pair<Context, std::uint16_t>;
  static const std::map<Key, const TagInfo*> index = [] {
    std::map<Key, const TagInfo*> built;
    for (const auto& info : kTags) built.emplace(Key{info.context, info.number}, &info);
    return built;
  }();
  const auto it = index.find({context, number});
  return it == index.end() ? nullptr : it->second;
}

std::string_view context_word(Context context) {
  switch (context) {
    case Context::Tiff:
      return "Tiff";
    case Context::Exif:
      return "Exif";
    case Context::Gps:
      return "Gps";
    case Context::Interop:
      return "Interop";
  }
  return "Tiff";
}

std::string_view image_word(std::uint32_t image) {
  if (image == 0) return "Primary";
  if (image == 1) return "Thumbnail";
  return "Other";
}

std::string code_text(const TagInfo& info, std::uint32_t code) {
  for (const auto& entry : info.codes) {
    if (entry.code == code) return std::string(entry.text);
  }
  return "[reserved " + std::string(info.short_name) + " " + std::to_string(code) + "]";
}

// The value's own display text: its code's word when the tag has codes and the value is an
// integer, else the rendering of its type.
std::string value_text(const TagInfo* info, const TiffField& field) {
  if (info && !info->codes.empty()) {
    if (const auto code = first_unsigned(field)) return code_text(*info, *code);
  }
  return default_display(field);
}

}  // namespace

std::string field_key(const TiffField& field) {
  std::string key(image_word(field.image));
  key += ".";
  if (const TagInfo* info = find_tag(field.context, field.tag)) {
    key += info->name;
  } else {
    key += "Tag(";
    key += context_word(field.context);
    key += ", " + std::to_string(field.tag) + ")";
  }
  return key;
}

std::string field_display(const TiffField& field, const SiblingLookup& sibling) {
  const TagInfo* info = find_tag(field.context, field.tag);
  std::string text = value_text(info, field);
  if (!info || !info->unit) return text;
  const Unit& unit = *info->unit;
  text = std::string(unit.before) + text + std::string(unit.after);
  if (unit.other_tag == 0) return text;
  const TagInfo* other = find_tag(field.context, unit.other_tag);
  if (const TiffField* present = sibling(unit.other_tag)) {
    text += value_text(other, *present);
  } else if (unit.other_default && other) {
    text += code_text(*other, *unit.other_default);
  } else {
    text += "[" + std::string(other ? other->name : "") + " missing]";
  }
  return text;
}

}  // namespace quillory::exif
