#pragma once
// The pull that follows every sync scan and watch pass: other computers' operations into this
// catalogue, then, when they announced published artifacts, the ingest of every kind. Its
// failures are logged ("op log: reading the share failed", "op log: ingesting artifacts
// failed") and never returned.
#include <memory>

#include "core/compute/asio.h"
#include "core/library/library.h"

namespace quillory {

asio::awaitable<void> sync_pull_and_ingest(std::shared_ptr<Library> library);

}  // namespace quillory
