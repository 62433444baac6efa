#pragma once
// Browsing the open library: the paged grids, time buckets and memories, one asset's details
// and thumbnails, the located assets and the library's summary. Every command reads only.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_stats(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_page(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_page_recents(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_page_deleted(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_buckets(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_in_bucket(CommandCall call);
asio::awaitable<CommandOutcome> library_assets_on_this_day(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_view(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_thumbs(CommandCall call);
asio::awaitable<CommandOutcome> albums_geo_points(CommandCall call);

}  // namespace quillory
