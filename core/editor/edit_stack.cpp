#include "core/editor/edit_stack.h"

#include <algorithm>
#include <cmath>

namespace quillory {

bool edit_stack_uses_subject_mask(const EditStack& stack) {
  return std::any_of(stack.ops.begin(), stack.ops.end(), [](const EditOp& op) {
    return std::holds_alternative<MaskedAdjust>(op) || std::holds_alternative<BackgroundRemoval>(op);
  });
}

bool adjust_is_neutral(const Adjust& adjust) {
  return std::all_of(kAdjustFields.begin(), kAdjustFields.end(),
                     [&](float Adjust::*field) { return std::fabs(adjust.*field) < 1e-6f; });
}

}  // namespace quillory
