#include "core/library/offline_open.h"

#include <system_error>
#include <utility>
#include <variant>

#include "core/base/path_text.h"
#include "core/compute/asio.h"
#include "core/compute/task.h"
#include "core/library/device_settings.h"
#include "core/library/share_link.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

// A later candidate replaces the choice unless only the choice has a time or the choice's time
// is the later one.
bool replaces(const OfflineCandidate& choice, const OfflineCandidate& later) {
  if (!choice.modified) return true;
  if (!later.modified) return false;
  return !(*choice.modified > *later.modified);
}

}  // namespace

bool network_root_matches(const std::string& root_text, const std::filesystem::path& candidate_folder) {
  const auto settings = device_settings_load(candidate_folder);
  const auto value = device_setting_get(*settings, "network_root");
  return value && value->is_string() && value->get_ref<const std::string&>() == root_text;
}

OfflineCandidate device_settings_modified(OfflineCandidate candidate) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(candidate.folder / "device_settings.json", ec);
  candidate.modified = ec ? std::nullopt : std::optional(time);
  return candidate;
}

std::optional<Uuid> offline_catalog_find(const DeviceContext& context, const std::filesystem::path& root) {
  const std::string root_text = path_text(root);
  std::error_code ec;
  std::filesystem::directory_iterator listing(context.local_data_dir / "libraries", ec);
  if (ec) return std::nullopt;
  std::optional<OfflineCandidate> choice;
  for (const std::filesystem::directory_iterator end; listing != end; listing.increment(ec)) {
    if (ec) break;
    const std::string name = listing->path().filename().native();
    if (!utf8_valid(name)) continue;
    const auto library = Uuid::parse(name);
    if (!library || !network_root_matches(root_text, listing->path())) continue;
    OfflineCandidate candidate = device_settings_modified(OfflineCandidate{*library, listing->path(), std::nullopt});
    if (!choice || replaces(*choice, candidate)) choice = std::move(candidate);
  }
  if (!choice) return std::nullopt;
  return choice->library;
}

asio::awaitable<bool> library_folder_answers(std::filesystem::path root, RootInspector inspect,
                                             std::chrono::steady_clock::duration timeout) {
  std::function<bool()> read = [root = std::move(root), inspect = std::move(inspect)] {
    auto inspection = inspect(root);
    return inspection && !std::holds_alternative<RootInspection::None>(inspection->state);
  };
  auto answered = co_await read_within(std::move(read), timeout);
  co_return answered.value_or(false);
}

void open_offline_event(const std::filesystem::path& root) {
  log_info("quillory::library", "the library folder does not answer, opening offline", {{"root", path_text(root)}});
}

asio::awaitable<Result<LibraryHandle, LibraryError>> library_open_offline(std::filesystem::path root,
                                                                          DeviceContext context, Uuid library,
                                                                          OpenProgress progress) {
  auto catalogue = library_catalogue_open(root, context, Manifest{kLibrarySchemaVersion, library},
                                          RootAccess::Unanswering, std::move(progress));
  auto parts = co_await std::move(catalogue);
  if (!parts) co_return make_unexpected(parts.error());
  parts->opened_offline = true;
  parts->on_network_volume = true;
  auto load_settings = [parts = std::move(*parts), context]() mutable {
    return library_settings_open(std::move(parts), context);
  };
  auto opened = co_await run_blocking(std::move(load_settings));
  if (!opened) co_return make_unexpected(open_job_failure(root, opened.error()));
  co_return std::move(*opened);
}

asio::awaitable<std::optional<Result<LibraryHandle, LibraryError>>> library_open_offline_if_unanswered(
    std::filesystem::path root, DeviceContext context, RootInspector inspect,
    std::chrono::steady_clock::duration timeout) {
  const auto library = offline_catalog_find(context, root);
  if (!library) co_return std::nullopt;
  auto probe = library_folder_answers(root, std::move(inspect), timeout);
  const bool answers = co_await std::move(probe);
  if (answers) co_return std::nullopt;
  open_offline_event(root);
  co_return co_await library_open_offline(std::move(root), std::move(context), *library);
}


}  // namespace quillory
