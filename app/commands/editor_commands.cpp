#include "app/commands/editor_commands.h"

#include <system_error>

#include "app/commands/library_work.h"
#include "core/actions/editor_preview.h"
#include "core/compute/task.h"
#include "core/editor/edit_stack_json.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/observability/log.h"
#include "core/assets/asset_view.h"
#include "core/assets/asset_mutations.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::app::editor";

// The dispatcher has read the argument by the same rules already.
EditStack stack_argument(const CommandCall& call) { return edit_stack_from_content(call.args.json("stack")).value(); }

CommandOutcome stack_record(const Library& library, const Uuid& id, const EditStack& stack) {
  Status<EditStackError> saved = edit_stack_save(library, id, stack);
  if (!saved) return make_unexpected(saved.error().message());
  return CommandAnswer(Json(nullptr));
}

LibraryWork read_get_stack(const CommandCall& call) {
  return [id = call.args.uuid("id")](const Library& library) -> CommandOutcome {
    Result<std::optional<EditStack>, EditStackError> stack = edit_stack_load(library, id);
    if (!stack) return make_unexpected(stack.error().message());
    return CommandAnswer(edit_stack_to_content(stack->value_or(EditStack{})));
  };
}

LibraryWork read_set_stack(const CommandCall& call) {
  return [id = call.args.uuid("id"), stack = stack_argument(call)](const Library& library) {
    return stack_record(library, id, stack);
  };
}

// The removal is journaled first; the mask file goes afterwards, whether the stack used it or not.
LibraryWork read_revert(const CommandCall& call) {
  return [id = call.args.uuid("id")](const Library& library) -> CommandOutcome {
    CommandOutcome recorded = stack_record(library, id, EditStack{});
    if (!recorded) return recorded;
    Result<std::optional<ContentHash>, LibraryError> hash = asset_content_hash(library, id);
    if (!hash) return make_unexpected(hash.error().message());
    if (!*hash) return recorded;
    const std::filesystem::path mask = subject_mask_path(library.root, **hash);
    if (const Status<IoError> removed = share_file_remove(mask); !removed && !removed.error().is_not_found()) {
      log_warn(kLogTarget, "could not remove the subject mask on revert",
               {{"mask", mask.string()}, {"err", removed.error().text()}});
    }
    return recorded;
  };
}

}  // namespace

asio::awaitable<CommandOutcome> editor_get_stack(CommandCall call) {
  return library_command<read_get_stack>(std::move(call));
}

asio::awaitable<CommandOutcome> editor_set_stack(CommandCall call) {
  return library_command<read_set_stack>(std::move(call));
}

asio::awaitable<CommandOutcome> editor_revert(CommandCall call) { return library_command<read_revert>(std::move(call)); }

asio::awaitable<CommandOutcome> editor_source_rgba(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const auto max_edge = static_cast<std::uint32_t>(call.args.unsigned_integer("maxEdge"));
  Result<DecodeSource, std::string> source = co_await asset_decode_source(std::move(*library), call.args.uuid("id"));
  if (!source) co_return make_unexpected(source.error());
  auto job = [source = std::move(*source), max_edge] { return editor_preview_source(source, max_edge); };
  TaskResult<ImageResult> image = co_await run_blocking(std::move(job));
  if (!image) co_return make_unexpected(image.error().text());
  if (!*image) co_return make_unexpected(image->error());
  co_return CommandAnswer(sized_pixels_reply((*image)->width, (*image)->height, (*image)->pixels));
}

}  // namespace quillory
