#include "app/opening/library_pick.h"

#include <system_error>
#include <utility>

#include "app/opening/library_stages.h"
#include "app/state/app_config_save.h"
#include "core/housekeeping/open_sequence.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "core/library/root_claim.h"
#include "core/library/share_temporaries.h"
#include "core/library/volume_probe.h"

namespace quillory {

namespace {

using Outcome = Result<LibraryStatus, std::string>;

// A new library in an empty (or missing) folder: the folder, a migrated catalogue that records
// the folder as its root, the .quillory layout, then the handle. Blocking.
Result<LibraryHandle, LibraryError> create_new(const std::filesystem::path& folder, const DeviceContext& context) {
  share_temporaries_set_computer(context.identity.id);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return make_unexpected(LibraryError::io(folder, IoError::from_code(ec)));
  const Manifest manifest{kLibrarySchemaVersion, Uuid::new_v4()};
  auto lock = catalog_lock_take(library_catalog_dir(context.local_data_dir, manifest.library_uuid));
  if (!lock) return make_unexpected(lock.error());
  auto pool = catalog_initialize(context, manifest.library_uuid);
  if (!pool) return make_unexpected(pool.error());
  if (auto stored = root_claim_store(*pool, folder, std::nullopt); !stored) {
    pool->close();
    return make_unexpected(stored.error());
  }
  if (auto layout = library_layout_create(folder, manifest); !layout) {
    catalog_discard(*pool, context, manifest.library_uuid);
    return make_unexpected(layout.error());
  }
  LibraryParts parts{folder, false, volume_is_network(*context.volume_probe, folder), std::move(*pool), manifest,
                     context.identity, std::move(*lock)};
  return library_settings_open(std::move(parts), context);
}


// Remembers the folder for the next start, then installs. A failed save drops the library.
asio::awaitable<Outcome> remember_and_install(LibraryHandle library, const std::filesystem::path& folder,
                                              LibraryState& state, LibraryInstallOptions install) {
  if (Status<IoError> saved = app_config_save(state, folder); !saved) co_return make_unexpected(saved.error().text());
  co_return co_await library_install(std::move(library), state, install);
}

asio::awaitable<Result<LibraryHandle, std::string>> open_existing(std::filesystem::path folder, DeviceContext context) {
  auto opened = co_await library_open(std::move(folder), std::move(context));
  if (!opened) co_return make_unexpected(opened.error().message());
  co_return std::move(*opened);
}

}  // namespace

std::string not_a_library_text(const std::string& path) {
  Json error = Json::object();
  error["code"] = "not_a_library";
  error["message"] = "not a Quillory library: " + path;
  return json_write_compact(error);
}

asio::awaitable<Outcome> library_open_at_path(std::string path, LibraryState& state, LibraryInstallOptions install) {
  const std::filesystem::path folder(path);
  auto inspection_job = [folder] { return library_root_inspect(folder); };
  auto inspection = stage_settled(co_await run_blocking(std::move(inspection_job)));
  if (!inspection) co_return make_unexpected(inspection.error());
  if (std::holds_alternative<RootInspection::None>(inspection->state)) co_return make_unexpected(not_a_library_text(path));
  if (const auto* other = std::get_if<RootInspection::Incompatible>(&inspection->state)) {
    co_return LibraryStatus{LibraryStatus::Incompatible{other->schema_version}};
  }
  const std::shared_ptr<const DeviceContext> context = state.device_context();
  if (!context) co_return make_unexpected(std::string(kNoLocalStore));
  auto library = co_await open_existing(folder, *context);
  if (!library) co_return make_unexpected(library.error());
  co_return co_await remember_and_install(std::move(*library), folder, state, install);
}

asio::awaitable<Outcome> library_create_at(std::optional<std::filesystem::path> given, LibraryState& state,
                                           LibraryInstallOptions install) {
  std::filesystem::path folder;
  if (given) {
    folder = std::move(*given);
  } else {
    auto location = default_library_location();
    if (!location) co_return make_unexpected(location.error().message());
    folder = std::move(*location);
  }
  const std::shared_ptr<const DeviceContext> context = state.device_context();
  if (!context) co_return make_unexpected(std::string(kNoLocalStore));
  auto inspection_job = [folder] { return library_root_inspect(folder); };
  auto inspection = stage_settled(co_await run_blocking(std::move(inspection_job)));
  if (!inspection) co_return make_unexpected(inspection.error());
  if (const auto* other = std::get_if<RootInspection::Incompatible>(&inspection->state)) {
    co_return make_unexpected(LibraryError::incompatible(folder, other->schema_version).message());
  }
  Result<LibraryHandle, std::string> library = make_unexpected(std::string());
  if (std::holds_alternative<RootInspection::Ready>(inspection->state)) {
    library = co_await open_existing(folder, *context);
  } else {
    auto library_job = [folder, context] { return create_new(folder, *context); };
    library = stage_settled(co_await run_blocking(std::move(library_job)));
  }
  if (!library) co_return make_unexpected(library.error());
  co_return co_await remember_and_install(std::move(*library), folder, state, install);
}


}  // namespace quillory
