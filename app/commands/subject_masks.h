#pragma once
// The subject mask an edit needs: none when no operation of the stack uses one, else the asset's
// stored mask (computed and stored first when there is none and the model can run).
#include <memory>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/editor/edit_stack.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

struct Library;

using MaskResult = Result<SubjectMask, std::string>;

// Every failure is the editor's "run Select Subject again" text.
asio::awaitable<Result<std::optional<SubjectMask>, std::string>> stack_subject_mask(std::shared_ptr<Library> library,
                                                                                    Uuid id, EditStack stack);

}  // namespace quillory
