#include "app/opening/library_startup.h"

#include <string>
#include <system_error>
#include <utility>

#include "app/opening/library_stages.h"
#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/housekeeping/open_sequence.h"
#include "core/library/catalog.h"
#include "core/library/library_paths.h"

namespace quillory {

namespace {

using Outcome = Result<LibraryStatus, std::string>;


// B2: the configured network library is current already; answered from it.
asio::awaitable<std::optional<Outcome>> answer_from_current(LibraryState& state, const std::filesystem::path& root) {
  LibraryHandle current = state.current_library();
  if (!current || !same_path_components(current->root, root) || !current->on_network_volume()) co_return std::nullopt;
  auto stats_job = [current] { return library_stats_query(*current); };
  auto stats = stage_settled(co_await run_blocking(std::move(stats_job)));
  if (!stats) co_return Outcome(make_unexpected(stats.error()));
  co_return Outcome(LibraryStatus{LibraryStatus::Ready{*stats, path_text(root)}});
}

// The catalogue connected (open_library done), then migrated (migrate_database done).
OpenProgress boot_progress(BootState& boot) {
  return [&boot](OpenStep step) {
    boot.step_complete(step == OpenStep::CatalogueConnected ? BootStep::OpenLibrary : BootStep::MigrateDatabase);
  };
}

// B3.4: from this computer's catalogue, without reading the folder.
asio::awaitable<Outcome> open_offline(LibraryState& state, BootState& boot, std::filesystem::path root,
                                      DeviceContext context, Uuid library, const StartupOpenOptions& options) {
  open_offline_event(root);
  auto opened = co_await library_open_offline(std::move(root), std::move(context), library, boot_progress(boot));
  if (!opened) co_return make_unexpected(opened.error().message());
  boot.step_complete(BootStep::RepairDetails);
  co_return co_await library_install(std::move(*opened), state, options.install);
}

// B7: the online open, with the boot steps between its stages.
asio::awaitable<Outcome> open_online(LibraryState& state, BootState& boot, std::filesystem::path root,
                                     DeviceContext context, const StartupOpenOptions& options) {
  auto opened = co_await library_open(std::move(root), std::move(context), boot_progress(boot));
  if (!opened) co_return make_unexpected(opened.error().message());
  boot.step_complete(BootStep::RepairDetails);
  co_return co_await library_install(std::move(*opened), state, options.install);
}

bool is_existing_folder(const std::filesystem::path& root) {
  std::error_code ec;
  return std::filesystem::is_directory(root, ec);
}

// Part B: the answer or the error text.
asio::awaitable<Outcome> decide_and_open(LibraryState& state, BootState& boot, const StartupOpenOptions& options) {
  const std::optional<std::filesystem::path> configured = state.library_root_configured();
  if (!configured) {
    auto location = default_library_location();
    if (!location) co_return make_unexpected(location.error().message());
    co_return LibraryStatus{LibraryStatus::NoLibraryConfigured{path_text(*location)}};
  }
  const std::filesystem::path root = *configured;
  auto answered = co_await answer_from_current(state, root);
  if (answered) co_return std::move(*answered);

  const std::shared_ptr<const DeviceContext> context = state.device_context();
  if (context) {
    if (const std::optional<Uuid> known = offline_catalog_find(*context, root)) {
      const bool answers = co_await library_folder_answers(root, options.probe_inspect, options.probe_timeout);
      if (!answers) {
        co_return co_await open_offline(state, boot, root, *context, *known, options);
      }
    }
  }
  if (!is_existing_folder(root)) co_return LibraryStatus{LibraryStatus::LibraryMissing{path_text(root)}};
  auto inspection_job = [root] { return library_root_inspect(root); };
  auto inspection = stage_settled(co_await run_blocking(std::move(inspection_job)));
  if (!inspection) co_return make_unexpected(inspection.error());
  // The configured folder was remembered when a library opened there; holding none now, it is
  // a share that is not mounted (its empty mount point) or a library moved away: the library
  // folder cannot be reached, which the interface answers by offering to locate it.
  if (std::holds_alternative<RootInspection::None>(inspection->state)) {
    co_return LibraryStatus{LibraryStatus::LibraryMissing{path_text(root)}};
  }
  if (const auto* other = std::get_if<RootInspection::Incompatible>(&inspection->state)) {
    co_return LibraryStatus{LibraryStatus::Incompatible{other->schema_version}};
  }
  if (!context) co_return make_unexpected(std::string(kNoLocalStore));
  co_return co_await open_online(state, boot, root, *context, options);
}

}  // namespace

asio::awaitable<Result<LibraryStatus, std::string>> library_startup_open(LibraryState& state, BootState& boot) {
  co_return co_await library_startup_open(state, boot, std::make_shared<const StartupOpenOptions>());
}

asio::awaitable<Result<LibraryStatus, std::string>> library_startup_open(LibraryState& state, BootState& boot,
                                                                         std::shared_ptr<const StartupOpenOptions> options) {
  boot.library_begin();
  Outcome outcome = co_await decide_and_open(state, boot, *options);
  if (!outcome) {
    // Another instance holding the library is told apart: the user can do something about it,
    // and the main page, which branches on it, gets it as a coded error.
    const bool in_use = outcome.error().find(kLibraryInUseText) != std::string::npos;
    boot.library_fail(in_use ? BootFailure::LibraryInUse : BootFailure::LibraryOpenFailed);
    if (in_use) {
      co_return make_unexpected(json_write_compact(Json{{"code", "library_in_use"}, {"message", outcome.error()}}));
    }
  } else if (outcome->ready() == nullptr) {
    boot.library_skip();
  }
  co_return outcome;
}


}  // namespace quillory
