// Baking an edit into a new file beside the original, importing it and clearing the original's
// edits, so that the edit lives on in the copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/commands/editor_commands.h"
#include "app/commands/library_work.h"
#include "app/commands/subject_masks.h"
#include "app/dispatch/progress_messages.h"
#include "app/state/library_state.h"
#include "core/actions/asset_source.h"
#include "core/base/uuid.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "core/editor/edit_stack_json.h"
#include "core/editor/export/edited_export.h"
#include "core/import/copy_facts.h"
#include "core/import/import_pipeline.h"
#include "core/library/library.h"
#include "core/library/share_temporaries.h"
#include "core/observability/log.h"
#include "core/assets/asset_mutations.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::app::editor_save_copy";

// The staging file this save wrote, in the destination's folder as it was opened below the
// library root: removed through that folder and only while it is still that file.
struct StagingFile {
  std::shared_ptr<const platform::OwnedFd> folder;
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

struct CopyPlan {
  std::filesystem::path root;  // the library's, below which the original is read
  std::filesystem::path source;
  std::uint32_t orientation = 1;
  std::filesystem::path destination;
  std::string destination_rel;
  std::shared_ptr<const platform::OwnedFd> folder;  // the destination's, reached through no link
  std::string staging_name;
  ExportFormat format;
};

// A dot name, which the walks never look at, in the form of this computer's temporary names, so
// that a staging file a failing share kept is swept later.
std::string save_copy_temp_name(const std::filesystem::path& destination) {
  const std::string name = destination.has_filename() ? destination.filename().string() : "save-copy";
  return share_temporary_name(".save-copy-" + name);
}

void save_copy_progress_send(const std::shared_ptr<shell::Channel>& channel, std::string_view stage) {
  static_cast<void>(channel->send(Json{{"stage", std::string(stage)}}));
}

Result<StagingFile, std::string> staging_write(const CopyPlan& plan, const std::string& bytes) {
  if (auto published = platform::publish_new_file_at(*plan.folder, share_temporary_name(plan.staging_name),
                                                     plan.staging_name, bytes);
      !published) {
    return make_unexpected("writing " + plan.destination.string() + " failed: " + published.error().text());
  }
  StagingFile staging{plan.folder, plan.staging_name};
  struct stat info {};
  if (::fstatat(plan.folder->get(), plan.staging_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    staging.device = info.st_dev;
    staging.inode = info.st_ino;
  }
  return staging;
}

// A share that failed the save has often failed for a moment only: the removal is tried again
// for a few seconds before it is given up and logged (a later open's sweep takes the file then).
void staging_file_remove(const StagingFile& staging) {
  constexpr int kAttempts = 5;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250) * (1 << attempt));
    struct stat info {};
    if (::fstatat(staging.folder->get(), staging.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
      if (error == ENOENT) return;
      continue;
    }
    // The import moved it into place, or something else now has the name: not ours to remove.
    if (info.st_dev != staging.device || info.st_ino != staging.inode) return;
    if (::unlinkat(staging.folder->get(), staging.name.c_str(), 0) == 0) return;
    error = errno;
    if (error == ENOENT) return;
  }
  log_warn(kLogTarget, "[editor_save_copy] removing staging file " + staging.name + " failed: " + std::strerror(error));
}

asio::awaitable<void> staging_discard(StagingFile staging) {
  auto remove = [staging = std::move(staging)] { staging_file_remove(staging); };
  co_await run_blocking(std::move(remove));
}

bool removes_background(const EditStack& stack) {
  for (const EditOp& op : stack.ops) {
    if (std::holds_alternative<BackgroundRemoval>(op)) return true;
  }
  return false;
}

// Everything before the render: the original, the free name beside it and the staging file.
Result<CopyPlan, std::string> copy_plan(const Library& library, const Uuid& id, const EditStack& stack) {
  Result<std::optional<AssetSource>, LibraryError> source = asset_source_load(library, id);
  if (!source) return make_unexpected(source.error().message());
  if (!*source) return make_unexpected(asset_not_found_text(id));
  CopyPlan plan;
  plan.root = library.root;
  plan.source = (*source)->original;
  plan.orientation = (*source)->orientation;
  std::filesystem::path named = plan.source;
  if (removes_background(stack)) named.replace_extension("png");
  std::optional<std::filesystem::path> destination = edited_copy_path(named);
  if (!destination) return make_unexpected("could not resolve a free _edited_N path next to " + plan.source.string());
  if (*destination == plan.source) return make_unexpected(std::string("refusing to overwrite the original file"));
  const std::filesystem::path rel = destination->lexically_relative(library.root);
  if (rel.empty() || *rel.begin() == "..") {
    return make_unexpected("resolved destination " + destination->string() + " is not under the library root");
  }
  auto folder = platform::open_folder_below(library.root, destination->parent_path(), platform::MissingFolders::Refuse);
  if (!folder) return make_unexpected("opening the folder of " + destination->string() + " failed: " + folder.error().text());
  plan.folder = std::make_shared<const platform::OwnedFd>(std::move(*folder));
  plan.staging_name = save_copy_temp_name(*destination);
  plan.destination = std::move(*destination);
  plan.destination_rel = rel.generic_string();
  plan.format = path_has_png_extension(plan.destination) ? ExportFormat::png() : ExportFormat::jpeg(92);
  return plan;
}

Result<std::string, std::string> imported_asset_id(const ImportEvent& event) {
  if (const auto* imported = std::get_if<import_events::FileImported>(&event)) return imported->asset_id;
  if (const auto* skipped = std::get_if<import_events::FileSkipped>(&event)) return skipped->existing_asset_id;
  if (const auto* failed = std::get_if<import_events::FileFailed>(&event)) {
    return make_unexpected("registering saved copy failed: " + failed->error);
  }
  return make_unexpected("unexpected import event for save_copy: " + json_write_compact(import_event_json(event)));
}

}  // namespace

asio::awaitable<CommandOutcome> editor_save_copy(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  const CancelFlag cancel = (*state)->cancel_flag_take(JobKind::SaveCopy);
  const Uuid id = call.args.uuid("id");
  const EditStack stack = edit_stack_from_content(call.args.json("stack")).value();
  const std::shared_ptr<shell::Channel> progress = call.args.channel("onProgress");
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  const std::shared_ptr<Library> shared = *library;

  auto plan_job = [shared, id, stack] { return copy_plan(*shared, id, stack); };
  TaskResult<Result<CopyPlan, std::string>> planned = co_await run_blocking(std::move(plan_job));
  if (!planned) co_return make_unexpected(planned.error().text());
  if (!*planned) co_return make_unexpected(planned->error());
  const CopyPlan plan = std::move(**planned);

  std::shared_ptr<Library> for_mask = shared;
  EditStack mask_stack = stack;
  Result<std::optional<SubjectMask>, std::string> mask =
      co_await stack_subject_mask(std::move(for_mask), id, std::move(mask_stack));
  if (!mask) co_return make_unexpected(mask.error());

  save_copy_progress_send(progress, "rendering");
  // The render watches the cancel flag between rows, so a cancel stops it rather than waiting.
  auto render = [plan, stack, mask = std::move(*mask), cancel]() -> Result<StagingFile, std::string> {
    auto bytes = edited_export_encode(stack, plan.root, plan.source, plan.format, plan.orientation,
                                      mask ? &*mask : nullptr, cancel.get());
    if (!bytes) return make_unexpected(export_error_display(bytes.error()));
    return staging_write(plan, *bytes);
  };
  TaskResult<Result<StagingFile, std::string>> rendered = co_await run_blocking(std::move(render));
  const std::string render_failure =
      !rendered ? rendered.error().text() : (!*rendered ? rendered->error() : std::string());
  if (!render_failure.empty() || cancel->load()) {
    if (rendered && *rendered) co_await staging_discard(**rendered);
    // A render the cancel stopped ends as cancelled, not as a failure.
    if (cancel->load()) co_return CommandAnswer(Json(nullptr));
    co_return make_unexpected(render_failure);
  }
  const StagingFile staging = **rendered;

  save_copy_progress_send(progress, "importing");
  ImportCandidate candidate;
  candidate.placement = placements::Move{plan.destination_rel};
  candidate.source_path = plan.destination.parent_path() / plan.staging_name;
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  std::shared_ptr<const Library> importing = shared;
  std::shared_ptr<const ImportEnv> import_env = std::move(env);
  Result<ImportEvent, LibraryError> imported =
      co_await import_pipeline_run(std::move(candidate), std::move(importing), std::move(import_env));
  Result<std::string, std::string> asset_id =
      imported ? imported_asset_id(*imported) : Result<std::string, std::string>(make_unexpected(imported.error().message()));
  if (!asset_id) {
    co_await staging_discard(staging);
    co_return make_unexpected(asset_id.error());
  }

  auto finish = [shared, id, staging, copy = *asset_id]() -> Status<std::string> {
    // The copy holds no EXIF: it stands beside the original in time, on the map and by camera.
    if (const std::optional<Uuid> copy_id = Uuid::parse(copy)) {
      if (Status<LibraryError> taken = copy_facts_take(shared->pool, journal_clock(*shared), id, *copy_id); !taken) {
        return make_unexpected(taken.error().message());
      }
    }
    // A copy the catalogue already had leaves the staging file where it was written.
    staging_file_remove(staging);
    Status<EditStackError> cleared = edit_stack_save(*shared, id, EditStack{});
    if (!cleared) return make_unexpected(cleared.error().message());
    return {};
  };
  TaskResult<Status<std::string>> finished = co_await run_blocking(std::move(finish));
  if (!finished || !*finished) {
    const std::string failure = !finished ? finished.error().text() : finished->error();
    co_await staging_discard(staging);
    co_return make_unexpected(failure);
  }
  co_return CommandAnswer(Json{{"dest", plan.destination.string()}, {"asset_id", *asset_id}});
}

}  // namespace quillory
