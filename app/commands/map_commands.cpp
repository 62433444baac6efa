#include "app/commands/map_commands.h"

#include <cstdlib>

#include "app/commands/model_download.h"
#include "app/shell/scheme_handlers.h"
#include "app/state/library_state.h"
#include "core/base/percent_encoding.h"
#include "core/compute/task.h"
#include "core/map/cache.h"
#include "core/map/pack.h"
#include "core/map/resolver.h"
#include "core/map/status.h"

namespace quillory {

namespace {

constexpr std::string_view kPackFile = "world-basemap.sqlite";

using Bytes = std::vector<std::uint8_t>;

// The failure the interface branches on: {"code","message"}.
std::string coded(std::string_view code, std::string_view message) {
  return json_write_compact(Json{{"code", code}, {"message", message}});
}
std::string coded(const MapError& error) { return coded(error.code(), error.message()); }

Result<std::shared_ptr<MapStores>, std::string> stores_of(MapState& state) {
  Result<std::shared_ptr<MapStores>, std::string> stores = state.stores();
  if (!stores) return make_unexpected(coded("storage", stores.error()));
  return stores;
}

Result<std::shared_ptr<MapState>, std::string> map_state_of(const CommandCall& call) {
  if (!call.states.map) {
    return make_unexpected("command `" + std::string(call.spec->name) + "` needs the state `state`, which is not registered");
  }
  return call.states.map;
}

Result<Bytes, MapError> resource_of(const MapStores& stores, std::string_view path) {
  Result<MapResourcePath, MapError> parsed = map_resource_path_parse(path);
  if (!parsed) return make_unexpected(parsed.error());
  return map_resource_lookup(stores, *parsed);
}

CommandOutcome status_answer(const MapStores& stores, const MapPaths& paths) {
  Result<MapStorageStatus, MapError> status = map_storage_status_info(stores, paths);
  if (!status) return make_unexpected(coded(status.error()));
  return CommandAnswer(map_storage_status_json(*status));
}

using MapWork = std::function<CommandOutcome(MapState&)>;

// Every map command's work runs on the blocking pool: the stores open and query SQLite and the
// tile service is asked with a blocking client.
asio::awaitable<CommandOutcome> map_work_run(const CommandCall& call, MapWork work) {
  Result<std::shared_ptr<MapState>, std::string> state = map_state_of(call);
  if (!state) co_return make_unexpected(state.error());
  auto job = [state = *state, work = std::move(work)] { return work(*state); };
  TaskResult<CommandOutcome> done = co_await run_blocking(std::move(job));
  if (!done) co_return make_unexpected(coded("storage", done.error().text()));
  co_return std::move(*done);
}

shell::SchemeResponse scheme_text(unsigned status, const std::string& text) {
  shell::SchemeResponse response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.body.assign(text.begin(), text.end());
  return response;
}

shell::SchemeResponse scheme_answer(Result<Bytes, MapError> found) {
  if (found) {
    shell::SchemeResponse response;
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.body = std::move(*found);
    return response;
  }
  unsigned status = 500;
  switch (found.error().kind) {
    case MapError::Kind::InvalidPath:
      status = 400;
      break;
    case MapError::Kind::Unavailable:
      status = 404;
      break;
    case MapError::Kind::Storage:
    case MapError::Kind::Corrupt:
      break;
  }
  return scheme_text(status, found.error().message());
}

}  // namespace


asio::awaitable<CommandOutcome> map_resource(CommandCall call) {
  MapWork work = [path = call.args.text("path")](MapState& state) -> CommandOutcome {
    Result<std::shared_ptr<MapStores>, std::string> stores = stores_of(state);
    if (!stores) return make_unexpected(stores.error());
    Result<Bytes, MapError> found = resource_of(**stores, path);
    if (!found) return make_unexpected(coded(found.error()));
    return CommandAnswer(std::move(*found));
  };
  co_return co_await map_work_run(call, std::move(work));
}

asio::awaitable<CommandOutcome> map_storage_status(CommandCall call) {
  MapWork work = [](MapState& state) -> CommandOutcome {
    Result<std::shared_ptr<MapStores>, std::string> stores = stores_of(state);
    if (!stores) return make_unexpected(stores.error());
    return status_answer(**stores, state.paths());
  };
  co_return co_await map_work_run(call, std::move(work));
}

asio::awaitable<CommandOutcome> map_cache_clear(CommandCall call) {
  MapWork work = [](MapState& state) -> CommandOutcome {
    Result<std::shared_ptr<MapStores>, std::string> stores = stores_of(state);
    if (!stores) return make_unexpected(stores.error());
    if (Status<MapError> cleared = map_cache_clear(**stores); !cleared) return make_unexpected(coded(cleared.error()));
    return status_answer(**stores, state.paths());
  };
  co_return co_await map_work_run(call, std::move(work));
}

asio::awaitable<CommandOutcome> map_pack_download(CommandCall call) {
  Result<std::shared_ptr<MapState>, std::string> state = map_state_of(call);
  if (!state) co_return make_unexpected(state.error());
  Result<LibraryState*, std::string> library = call.library_state("library");
  if (!library) co_return make_unexpected(library.error());
  std::shared_ptr<MapState> map = *state;
  auto set = std::make_shared<const ModelSet>(map->paths().pack);
  std::shared_ptr<shell::Channel> channel = call.args.channel("onEvent");
  Status<DownloadError> downloaded = co_await model_set_download(**library, std::move(channel), std::move(set));
  if (!downloaded) co_return make_unexpected(download_error_text(downloaded.error()));
  // The file is verified against its digest by now; it is put in use only if it opens as a pack.
  auto install = [map]() -> Status<DownloadError> {
    Result<std::shared_ptr<MapStores>, std::string> stores = map->stores();
    if (!stores) return make_unexpected(DownloadError{std::string(kPackFile), stores.error(), DownloadFailureCode::Disk});
    if (!map_pack_open(**stores, map_pack_file(map->paths()), map_pack_sha256(map->paths()))) {
      return make_unexpected(DownloadError{std::string(kPackFile), "the downloaded basemap pack does not open",
                                           DownloadFailureCode::Disk});
    }
    return {};
  };
  TaskResult<Status<DownloadError>> installed = co_await run_blocking(std::move(install));
  if (!installed) {
    co_return make_unexpected(
        download_error_text(DownloadError{std::string(kPackFile), installed.error().text(), DownloadFailureCode::Disk}));
  }
  if (!*installed) co_return make_unexpected(download_error_text(installed->error()));
  co_return Json(nullptr);
}

asio::awaitable<CommandOutcome> map_upstream_base(CommandCall call) {
  Result<std::shared_ptr<MapState>, std::string> state = map_state_of(call);
  if (!state) co_return make_unexpected(state.error());
  co_return Json((*state)->upstream_base());
}

asio::awaitable<shell::SchemeResponse> map_scheme_serve(std::shared_ptr<MapState> state, shell::SchemeRequest request) {
  auto job = [state, path = std::move(request.path)]() -> shell::SchemeResponse {
    Result<std::shared_ptr<MapStores>, std::string> stores = state->stores();
    if (!stores) return scheme_text(500, stores.error());
    const std::optional<std::string> decoded = percent_decode(path);
    if (!decoded) return scheme_answer(make_unexpected(MapError::invalid_path("NUL byte")));
    return scheme_answer(resource_of(**stores, *decoded));
  };
  TaskResult<shell::SchemeResponse> done = co_await run_blocking(std::move(job));
  if (!done) co_return scheme_text(500, done.error().text());
  co_return std::move(*done);
}


void map_scheme_register(std::shared_ptr<MapState> state) {
  shell::scheme_handlers().register_handler(std::string(shell::kMapScheme), [state](shell::SchemeRequest request) {
    return map_scheme_serve(state, std::move(request));
  });
}

namespace {

// OpenFreeMap: public, keyless, and laid out as the interface asks (styles/positron, styles/dark,
// the tile set "planet", fonts/..., sprites/...). Its terms of use apply.
constexpr std::string_view kDefaultTilesBase = "https://tiles.openfreemap.org";

}  // namespace

std::string map_upstream_base() {
  const char* value = std::getenv("QUILLORY_MAP_TILES_URL");
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultTilesBase);
}

MapState::MapState(MapPaths paths, MapStoresOptions options) : paths_(std::move(paths)), options_(std::move(options)) {
  options_.upstream_base = map_base_trimmed(std::move(options_.upstream_base));
}

Result<std::shared_ptr<MapStores>, std::string> MapState::stores() {
  std::lock_guard lock(mutex_);
  if (stores_) return stores_;
  Result<std::shared_ptr<MapStores>, std::string> opened = map_stores_open(paths_, options_);
  if (opened) stores_ = *opened;
  return opened;
}

}  // namespace quillory
