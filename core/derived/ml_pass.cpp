#include "core/derived/ml_pass.h"

#include "core/derived/artifact.h"
#include "core/derived/export.h"
#include "core/derived/ingest.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kLog = "quillory::derived";

void warn(std::string_view message, const LibraryError& error, DerivedKind kind) {
  log_warn(kLog, message, {{"error", error.message()}, {"kind", std::string(derived_kind_name(kind))}});
}

}  // namespace


asio::awaitable<void> derived_ingest_before_job(std::shared_ptr<Library> library, DerivedKind kind) {
  const auto ingested = co_await derived_ingest(library, kind);
  if (!ingested) warn("derived: ingesting before a job failed", ingested.error(), kind);
  co_await derived_export_after_pass(std::move(library), kind);
}

asio::awaitable<void> derived_export_after_pass(std::shared_ptr<Library> library, DerivedKind kind) {
  const auto exported = co_await derived_export_pending(std::move(library), kind);
  if (!exported) warn("derived: writing artifacts failed", exported.error(), kind);
}

// Each kind on its own: one that fails (a damaged share folder, say) holds back none of the others.
asio::awaitable<void> derived_ingest_all(std::shared_ptr<Library> library) {
  for (DerivedKind kind : kDerivedKinds) {
    const auto ingested = co_await derived_ingest(library, kind);
    if (!ingested) warn("op log: ingesting artifacts failed", ingested.error(), kind);
  }
}


}  // namespace quillory
