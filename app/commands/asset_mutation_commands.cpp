#include "app/commands/asset_mutation_commands.h"

#include <memory>
#include <vector>

#include "app/commands/library_work.h"
#include "core/library/library.h"
#include "core/assets/asset_mutations.h"
#include "core/assets/asset_purge.h"

namespace quillory {

namespace {

CommandOutcome answer(const Status<LibraryError>& done) {
  if (!done) return make_unexpected(done.error().message());
  return Json(nullptr);
}

using AssetListChange = Status<LibraryError> (*)(const Library&, std::span<const Uuid>);

asio::awaitable<CommandOutcome> change_assets(CommandCall call, AssetListChange change) {
  LibraryWork work = [ids = call.args.uuids("ids"), change](const Library& library) {
    return answer(change(library, ids));
  };
  return library_work_run(std::move(call), std::move(work));
}

}  // namespace

asio::awaitable<CommandOutcome> library_asset_set_favorite(CommandCall call) {
  LibraryWork work = [id = call.args.uuid("id"), favorite = call.args.boolean("favorite")](const Library& library) {
    return answer(asset_set_favorite(library, id, favorite));
  };
  return library_work_run(std::move(call), std::move(work));
}

asio::awaitable<CommandOutcome> library_asset_soft_delete(CommandCall call) {
  return change_assets(std::move(call), assets_soft_delete);
}

asio::awaitable<CommandOutcome> library_asset_restore(CommandCall call) {
  return change_assets(std::move(call), assets_restore);
}

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
asio::awaitable<CommandOutcome> library_asset_purge(CommandCall call) {
  Result<std::shared_ptr<Library>, std::string> library = call_library(call);
  if (!library) co_return make_unexpected(library.error());
  std::vector<Uuid> ids = call.args.uuids("ids");
  Status<LibraryError> purged = co_await assets_purge_when_reachable(std::move(*library), std::move(ids));
  co_return answer(purged);
}

}  // namespace quillory
