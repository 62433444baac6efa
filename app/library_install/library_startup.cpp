#include "app/library_install/library_startup.h"

#include <system_error>
#include <utility>

#include "app/library_install/library_stages.h"
#include "core/base/path_text.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/housekeeping/dimension_backfill.h"
#include "core/library/library_paths.h"
#include "core/library/volume_probe.h"
#include "core/housekeeping/media_types_backfill.h"

namespace quillory {

namespace {

using Outcome = Result<LibraryStatus, std::string>;

// Migrations on the new pool; the pool is closed when they fail.
Status<LibraryError> migrate(const db::Pool& pool) {
  Status<LibraryError> migrated = run_migrations(pool);
  if (!migrated) pool.close();
  return migrated;
}

QUILLORY_ASIO_FRAMES_BEGIN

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
asio::awaitable<Result<ConnectedCatalogue, std::string>> connect_and_migrate(BootState& boot, DeviceContext context,
                                                                             Uuid library) {
  auto connected_job = [context, library] { return catalogue_stage_connect(context, library); };
  auto connected = stage_settled(co_await run_blocking(std::move(connected_job)));
  if (!connected) co_return make_unexpected(connected.error());
  boot.step_complete(BootStep::OpenLibrary);
  auto migrated_job = [pool = connected->pool] { return migrate(pool); };
  auto migrated = stage_settled(co_await run_blocking(std::move(migrated_job)));
  if (!migrated) co_return make_unexpected(migrated.error());
  boot.step_complete(BootStep::MigrateDatabase);
  co_return std::move(*connected);
}

// B3.4: from this computer's catalogue, without reading the folder.
asio::awaitable<Outcome> open_offline(LibraryState& state, BootState& boot, std::filesystem::path root,
                                      DeviceContext context, Uuid library, const StartupOpenOptions& options) {
  open_offline_event(root);
  auto connected = co_await connect_and_migrate(boot, context, library);
  if (!connected) co_return make_unexpected(connected.error());
  auto opened_job = [connected = std::move(*connected), root, context, library]() mutable {
    auto parts = catalogue_stage_claim(std::move(connected), root, context, Manifest{kLibrarySchemaVersion, library},
                                       RootAccess::Unanswering);
    if (!parts) return Result<LibraryHandle, LibraryError>(make_unexpected(parts.error()));
    parts->opened_offline = true;
    parts->on_network_volume = true;
    return library_settings_open(std::move(*parts), context);
  };
  auto opened = stage_settled(co_await run_blocking(std::move(opened_job)));
  if (!opened) co_return make_unexpected(opened.error());
  boot.step_complete(BootStep::RepairDetails);
  co_return co_await library_install(std::move(*opened), state, options.install);
}

// B7: the sequence of an online open, with the boot steps between its stages.
asio::awaitable<Outcome> open_online(LibraryState& state, BootState& boot, std::filesystem::path root,
                                     DeviceContext context, const StartupOpenOptions& options) {
  auto manifest_job = [root]() -> Result<Manifest, LibraryError> {
    if (auto required = require_library_at(root); !required) return make_unexpected(required.error());
    return manifest_read(dot_dir(root));
  };
  auto manifest = stage_settled(co_await run_blocking(std::move(manifest_job)));
  if (!manifest) co_return make_unexpected(manifest.error());
  const Manifest record = *manifest;
  auto connected = co_await connect_and_migrate(boot, context, record.library_uuid);
  if (!connected) co_return make_unexpected(connected.error());
  auto parts_job = [connected = std::move(*connected), root, context, record]() mutable {
    return catalogue_stage_claim(std::move(connected), root, context, record, RootAccess::Reachable);
  };
  auto parts = stage_settled(co_await run_blocking(std::move(parts_job)));
  if (!parts) co_return make_unexpected(parts.error());
  co_await dimension_backfill(parts->pool, parts->root);
  auto library_job = [parts = std::move(*parts), context]() mutable {
    parts.on_network_volume = volume_is_network(*context.volume_probe, parts.root);
    return library_settings_open(std::move(parts), context);
  };
  auto library = stage_settled(co_await run_blocking(std::move(library_job)));
  if (!library) co_return make_unexpected(library.error());
  co_await media_types_backfill_at_open(**library);
  boot.step_complete(BootStep::RepairDetails);
  co_return co_await library_install(std::move(*library), state, options.install);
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
  if (auto answered = co_await answer_from_current(state, root)) co_return std::move(*answered);

  const std::shared_ptr<const DeviceContext> context = state.device_context();
  if (context) {
    if (const std::optional<Uuid> known = offline_catalog_find(*context, root)) {
      if (!co_await library_folder_answers(root, options.probe_inspect, options.probe_timeout)) {
        co_return co_await open_offline(state, boot, root, *context, *known, options);
      }
    }
  }
  if (!is_existing_folder(root)) co_return LibraryStatus{LibraryStatus::LibraryMissing{path_text(root)}};
  auto inspection_job = [root] { return library_root_inspect(root); };
  auto inspection = stage_settled(co_await run_blocking(std::move(inspection_job)));
  if (!inspection) co_return make_unexpected(inspection.error());
  if (std::holds_alternative<RootInspection::None>(inspection->state)) co_return LibraryStatus{LibraryStatus::NotInitialized{}};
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
    boot.library_fail();
  } else if (outcome->ready() == nullptr) {
    boot.library_skip();
  }
  co_return outcome;
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
