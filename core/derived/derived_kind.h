#pragma once
// The kinds of machine-learning results that the computers of a library share, and the column
// of `assets` that says whether an asset has its result of a kind ("pending" until it has).
#include <array>
#include <string_view>

#include "core/oplog/entity_key.h"

namespace quillory {

inline constexpr std::array<DerivedKind, 4> kDerivedKinds{DerivedKind::Faces, DerivedKind::Ocr, DerivedKind::Tags,
                                                          DerivedKind::MediaTypes};

// "face_scan_status", "ocr_status", "tag_status", "media_type_scan_status". SQL texts are built
// with these fixed names only, never with input.
std::string_view derived_status_column(DerivedKind kind);

// The artifact variant of the kind: "Faces", "Ocr", "Tags", "MediaTypes".
std::string_view derived_variant_name(DerivedKind kind);

}  // namespace quillory
