#pragma once
// The map: one resource for the interface's map renderer, the storage status, clearing the
// resource cache, installing the offline basemap pack; and the "quillory-map" scheme's handler.
#include <memory>

#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> map_resource(CommandCall call);
asio::awaitable<CommandOutcome> map_storage_status(CommandCall call);
asio::awaitable<CommandOutcome> map_cache_clear(CommandCall call);
asio::awaitable<CommandOutcome> map_pack_download(CommandCall call);
// The tile service's base address, so that the interface rewrites the same addresses that the
// program fetches.
asio::awaitable<CommandOutcome> map_upstream_base(CommandCall call);

// Serves "/quillory-map/<resource path>" from the same stores as map_resource: 400 for a path
// that is refused, 404 for one no store holds, 500 for a storage fault.
void map_scheme_register(std::shared_ptr<MapState> state);

}  // namespace quillory
