#include "core/reconcile/stored_file_hash.h"

#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/hash/content_hash_file.h"
#include "core/observability/log.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<Result<HashedFile, HashFailure>> stored_file_hash(StoredPathResolver resolver, std::string rel,
                                                                   bool from_peer) {
  auto job = [resolver = std::move(resolver), rel = std::move(rel), from_peer]() -> Result<HashedFile, HashFailure> {
    auto resolved = resolver.resolve(rel, from_peer);
    if (!resolved) return make_unexpected(HashFailure{resolved.error(), std::string(path_refusal_text(resolved.error()))});
    auto hash = content_hash_file(resolved->path);
    if (!hash) return make_unexpected(HashFailure{std::nullopt, hash.error().text()});
    return HashedFile{std::move(*resolved), *hash};
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(HashFailure{std::nullopt, ran.error().text()});
  co_return std::move(*ran);
}
QUILLORY_ASIO_FRAMES_END

void log_refused_stored_path(const std::string& rel, PathRefusal refusal) {
  log_warn("quillory::reconcile", "[reconcile] refused a catalogue path",
           {{"path", utf8_lossy(rel)}, {"reason", std::string(path_refusal_text(refusal))}});
}

}  // namespace quillory
