#include "app/opening/library_sync_loop.h"

#include <optional>
#include <utility>

#include "app/opening/library_install.h"
#include "core/sync/runtime/sync_loop.h"

namespace quillory {

void library_sync_loop_install() {
  sync_loop_starter_install([](const LibraryHandle& library) -> std::optional<OplogTask> {
    SyncLoopHandle loop = sync_loop_start(library);
    return OplogTask{[stop = loop.stop] { (void)stop.try_send(std::monostate{}); }, std::move(loop.task)};
  });
}

}  // namespace quillory
