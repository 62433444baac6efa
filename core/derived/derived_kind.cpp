#include "core/derived/derived_kind.h"

#include <cstddef>

namespace quillory {

namespace {

constexpr std::array<std::string_view, 4> kStatusColumns{"face_scan_status", "ocr_status", "tag_status",
                                                         "media_type_scan_status"};
constexpr std::array<std::string_view, 4> kVariantNames{"Faces", "Ocr", "Tags", "MediaTypes"};

}  // namespace

std::string_view derived_status_column(DerivedKind kind) { return kStatusColumns[static_cast<std::size_t>(kind)]; }

std::string_view derived_variant_name(DerivedKind kind) { return kVariantNames[static_cast<std::size_t>(kind)]; }

}  // namespace quillory
