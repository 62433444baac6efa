#include "app/commands/subject_masks.h"

#include "core/actions/subject_mask_load.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/query/asset_hash_lookup.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<Result<std::optional<SubjectMask>, std::string>> stack_subject_mask(std::shared_ptr<Library> library,
                                                                                    Uuid id, EditStack stack) {
  if (!edit_stack_uses_subject_mask(stack)) co_return std::optional<SubjectMask>();
  auto job = [library = std::move(library), id]() -> MaskResult {
    Result<std::optional<ContentHash>, LibraryError> hash = asset_content_hash(*library, id);
    return subject_mask_load(library->root, hash ? *hash : std::nullopt);
  };
  TaskResult<MaskResult> loaded = co_await run_blocking(std::move(job));
  if (!loaded || !*loaded) co_return make_unexpected(subject_mask_missing_text());
  co_return std::optional<SubjectMask>(std::move(**loaded));
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
