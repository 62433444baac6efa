#include "core/housekeeping/open_sequence.h"

#include <utility>

#include "core/compute/task.h"
#include "core/housekeeping/asset_repairs.h"
#include "core/housekeeping/media_types_backfill.h"
#include "core/library/share_temporaries.h"
#include "core/library/volume_probe.h"

namespace quillory {
asio::awaitable<Result<LibraryHandle, LibraryError>> library_open(std::filesystem::path root, DeviceContext context,
                                                                  OpenProgress progress) {
  auto read_manifest = [root] { return catalogue_stage_manifest(root); };
  auto manifest = co_await run_blocking(std::move(read_manifest));
  if (!manifest) co_return make_unexpected(open_job_failure(root, manifest.error()));
  if (!*manifest) co_return make_unexpected(manifest->error());
  auto opened = co_await library_catalogue_open(root, context, **manifest, RootAccess::Reachable, std::move(progress));
  if (!opened) co_return make_unexpected(opened.error());
  LibraryParts parts = std::move(*opened);

  co_await dimension_backfill(parts.pool, parts.root);

  // What this computer left half-written in the share before (a build the share failed, a
  // program that was killed) goes, beside the open rather than before it: the sweep lists every
  // thumbnail folder.
  share_temporaries_set_computer(context.identity.id);
  spawn(run_blocking([root = parts.root, computer = context.identity.id, clock = context.clock] {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(clock->now()));
    return share_temporaries_sweep(root, computer, now);
  }));

  auto load_settings = [parts = std::move(parts), context]() mutable {
    parts.on_network_volume = volume_is_network(*context.volume_probe, parts.root);
    return library_settings_open(std::move(parts), context);
  };
  auto library = co_await run_blocking(std::move(load_settings));
  if (!library) co_return make_unexpected(open_job_failure(root, library.error()));
  if (!*library) co_return make_unexpected(library->error());

  co_await media_types_backfill_at_open(**library);
  co_return std::move(**library);
}

}  // namespace quillory
