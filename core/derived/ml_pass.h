#pragma once
// The exchange around every machine-learning pass: other computers' results are taken over
// before it starts, its own are published after each batch, and a pull that brought news of
// published artifacts takes them over. None of these fail a pass: failures are logged.
#include <memory>

#include "core/compute/asio.h"
#include "core/library/library.h"
#include "core/oplog/entity_key.h"

namespace quillory {

// The kind's ingest, then its export (results this computer has but never published).
asio::awaitable<void> derived_ingest_before_job(std::shared_ptr<Library> library, DerivedKind kind);
// The kind's export pass; its counts are not needed.
asio::awaitable<void> derived_export_after_pass(std::shared_ptr<Library> library, DerivedKind kind);
// Faces, ocr, tags and media types in that order; a kind that fails is logged and the next one
// goes on.
asio::awaitable<void> derived_ingest_all(std::shared_ptr<Library> library);

}  // namespace quillory
