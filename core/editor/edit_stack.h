#pragma once
// An asset's edit stack: the ordered, non-destructive operations that make up its edited state.
// Plain values; the model bounds the types and the number of operations (the renderer refuses
// what it cannot draw).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// Global tone and colour; 0 is neutral for every field.
struct Adjust {
  float exposure = 0;  // stops
  float highlights = 0;
  float shadows = 0;
  float contrast = 0;
  float brightness = 0;
  float saturation = 0;
  float vibrance = 0;
  float warmth = 0;
  float tint = 0;
  float sharpness = 0;
  bool operator==(const Adjust&) const = default;
};

// The fields in declaration order, which is also their order in the stack's JSON.
inline constexpr std::array<float Adjust::*, 10> kAdjustFields = {
    &Adjust::exposure, &Adjust::highlights, &Adjust::shadows,   &Adjust::contrast, &Adjust::brightness,
    &Adjust::saturation, &Adjust::vibrance, &Adjust::warmth, &Adjust::tint,     &Adjust::sharpness};
inline constexpr std::array<std::string_view, 10> kAdjustFieldNames = {
    "exposure", "highlights", "shadows", "contrast", "brightness",
    "saturation", "vibrance", "warmth", "tint", "sharpness"};

// Rotate about the centre into an enlarged canvas, then cut a rectangle of that canvas.
struct CropRotate {
  std::uint32_t rect_x = 0;
  std::uint32_t rect_y = 0;
  std::uint32_t rect_w = 0;
  std::uint32_t rect_h = 0;
  float rotation_deg = 0;
  bool operator==(const CropRotate&) const = default;
};

// The asset's stored subject mask is the only source there is.
enum class MaskSource { Subject };

struct MaskedAdjust {
  MaskSource mask = MaskSource::Subject;
  bool invert = false;  // true: adjust everything outside the subject
  Adjust adjust;
  bool operator==(const MaskedAdjust&) const = default;
};

struct BackgroundRemoval {
  MaskSource mask = MaskSource::Subject;
  bool operator==(const BackgroundRemoval&) const = default;
};

using EditOp = std::variant<Adjust, CropRotate, MaskedAdjust, BackgroundRemoval>;

// The most operations a stack may hold. The editor makes at most five; the bound keeps a stack that
// arrives from a command or another computer from turning into minutes of rendering.
inline constexpr std::size_t kEditStackMaxOps = 16;

// Operations apply first to last; an empty list means the asset has no edits.
struct EditStack {
  std::vector<EditOp> ops;
  bool operator==(const EditStack&) const = default;
};

// The operations' tags in the stack's JSON, by variant index.
inline constexpr std::array<std::string_view, 4> kEditOpTags = {"adjust", "crop_rotate", "masked_adjust",
                                                                 "background_removal"};

// Whether rendering the stack needs the subject mask (a masked adjustment or a background removal).
bool edit_stack_uses_subject_mask(const EditStack& stack);

// Every field's magnitude below the smallest value that counts as set (1e-6).
bool adjust_is_neutral(const Adjust& adjust);

}  // namespace quillory
