#include "core/editor/edit_stack_apply.h"

#include "core/editor/adjust/adjust.h"
#include "core/editor/crop/crop_rotate.h"
#include "core/editor/masked_adjust/masked_adjust.h"

namespace quillory {
namespace {

bool mask_usable(const SubjectMask& mask) {
  return mask.width > 0 && mask.height > 0 && mask.pixels.size() == std::size_t{mask.width} * mask.height;
}

}  // namespace

Result<DecodedImage, EditError> edit_stack_apply(const EditStack& stack, DecodedImage image,
                                                 const SubjectMask* mask, RenderStop stop) {
  if (mask != nullptr && !mask_usable(*mask)) mask = nullptr;
  const auto cancelled = [] { return make_unexpected(EditError{EditError::Kind::Cancelled}); };
  bool cropped = false;
  for (const EditOp& op : stack.ops) {
    if (render_stopped(stop)) return cancelled();
    Result<DecodedImage, EditError> next;
    if (const auto* adjust = std::get_if<Adjust>(&op)) {
      if (adjust_is_neutral(*adjust)) continue;
      next = adjust_apply(std::move(image), *adjust, stop);
    } else if (const auto* crop = std::get_if<CropRotate>(&op)) {
      next = crop_rotate_apply(std::move(image), *crop, stop);
      cropped = true;
    } else if (cropped) {
      return make_unexpected(EditError{EditError::Kind::MaskAfterCrop});
    } else if (const auto* masked = std::get_if<MaskedAdjust>(&op)) {
      next = masked_adjust_apply(std::move(image), *masked, mask);
    } else {
      next = background_removal_apply(std::move(image), mask);
    }
    if (!next) return make_unexpected(next.error());
    image = std::move(*next);
  }
  // A stop during the last operation leaves a half-done image, which is no result.
  if (render_stopped(stop)) return cancelled();
  return image;
}

}  // namespace quillory
