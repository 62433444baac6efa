#include "app/commands/people_commands.h"

#include "app/commands/face_pipeline.h"
#include "app/commands/library_work.h"
#include "app/state/library_state.h"
#include "core/compute/task.h"
#include "core/faces/face_rescan.h"
#include "core/faces/face_scan_rows.h"
#include "core/faces/person_ties.h"
#include "core/faces/processing_status.h"
#include "core/library/library.h"
#include "mlrt/model_catalogue.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

using Preparation = std::function<Status<std::string>(const Library&)>;

// A rescan's catalogue work before its first pass, on the blocking pool.
FacePassPreparation blocking_preparation(Preparation work) {
  return [work = std::move(work)](std::shared_ptr<Library> library) -> asio::awaitable<Status<std::string>> {
    auto job = [work, library] { return work(*library); };
    asio::awaitable<TaskResult<Status<std::string>>> running = run_blocking(std::move(job));
    auto ran = co_await std::move(running);
    if (!ran) co_return make_unexpected(ran.error().message);
    co_return std::move(*ran);
  };
}

asio::awaitable<CommandOutcome> face_pass_command(CommandCall call, FacePassPreparation prepare) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  asio::awaitable<Result<std::uint32_t, std::string>> running = face_pass_run(**state, std::move(prepare));
  auto finished = co_await std::move(running);
  if (!finished) co_return make_unexpected(std::move(finished.error()));
  co_return Json(*finished);
}

Json ties_json(const std::vector<faces::PersonTie>& ties) {
  Json list = Json::array();
  for (const faces::PersonTie& tie : ties) {
    Json entry = Json::object();
    entry["person_a"] = tie.person_a.to_string();
    entry["person_b"] = tie.person_b.to_string();
    entry["shared_photographs"] = tie.shared_photographs;
    list.push_back(std::move(entry));
  }
  return list;
}

LibraryWork pending_count_work(const CommandCall&) {
  return [](const Library& library) -> CommandOutcome {
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(connection.error().text());
    auto counts = faces::face_pending_counts(connection->get());
    if (!counts) return make_unexpected(counts.error().display());
    return Json(counts->pending);
  };
}

LibraryWork ties_work(const CommandCall& call) {
  return [include_hidden = call.args.boolean("includeHidden")](const Library& library) -> CommandOutcome {
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(LibraryError(connection.error()).message());
    auto ties = faces::person_ties(connection->get(), include_hidden);
    if (!ties) return make_unexpected(ties.error().message());
    return ties_json(*ties);
  };
}

}  // namespace

CommandOutcome people_processing_status(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  std::shared_ptr<Library> library = (*state)->current_library();
  if (!library) return make_unexpected(std::string(kNoLibraryOpen));
  faces::ProcessingStatus status = faces::face_processing_status_read(*library);
  const auto kind = status.phase.kind;
  const bool stale = (kind == faces::ProcessingPhase::Kind::Scanning || kind == faces::ProcessingPhase::Kind::Clustering) &&
                     !(*state)->face_scan_running().load();
  if (stale) {
    status.phase = faces::ProcessingPhase::idle();
    if (auto stored = faces::face_processing_status_store(*library, status); !stored) {
      return make_unexpected(stored.error().message());
    }
  }
  return faces::processing_status_json(status);
}

CommandOutcome people_pipeline_info(const CommandCall&) {
  auto set = face_model_set();
  if (!set) return make_unexpected(set.error().message());
  const std::vector<ModelFileStatus> files = model_set_status(*set);
  auto models = model_status_list_to_json(files);
  if (!models) return make_unexpected(std::move(models.error()));
  const bool all_present =
      !files.empty() && std::all_of(files.begin(), files.end(), [](const ModelFileStatus& file) { return file.present; });
  Json info = Json::object();
  info["backend"] = "onnx";
  info["models_dir"] = set->dir.string();
  info["models"] = std::move(*models);
  info["will_detect_faces"] = all_present;
  return info;
}

asio::awaitable<CommandOutcome> people_scan_run(CommandCall call) {
  return face_pass_command(std::move(call), {});
}

asio::awaitable<CommandOutcome> people_rescan(CommandCall call) {
  return face_pass_command(std::move(call), blocking_preparation([](const Library& library) -> Status<std::string> {
    return faces::face_rescan_keep_prepare(library.pool);
  }));
}

asio::awaitable<CommandOutcome> people_rescan_full(CommandCall call) {
  return face_pass_command(std::move(call), blocking_preparation([](const Library& library) -> Status<std::string> {
    return faces::face_rescan_full_prepare(library);
  }));
}

asio::awaitable<CommandOutcome> people_pending_count(CommandCall call) {
  return library_command<&pending_count_work>(std::move(call));
}

asio::awaitable<CommandOutcome> people_ties(CommandCall call) {
  return library_command<&ties_work>(std::move(call));
}

}  // namespace quillory
