#pragma once
// Taking over the results other computers published: the assets still pending for a kind whose
// artifact is on the share get the artifact's rows, each in a transaction of its own that
// checks again that the asset is still pending and marks it exported. An artifact this version
// cannot read, one it does not take over (artifact_check.h) and a file the share will not give
// now are each passed over with a warning, holding back no other; the asset stays pending, to be
// looked for again at the next pass or computed here.
#include <cstdint>
#include <memory>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/db/connection.h"
#include "core/derived/artifact.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

struct IngestCounts {
  std::uint64_t applied = 0;  // artifacts applied to the catalogue
  std::uint64_t skipped = 0;  // artifacts found but passed over
  bool operator==(const IngestCounts&) const = default;
};

// The whole pass over the kind; the share is not touched when nothing is pending. Blocking.
Result<IngestCounts, LibraryError> derived_ingest_blocking(const Library& library, DerivedKind kind);
// The same on the blocking pool.
asio::awaitable<Result<IngestCounts, LibraryError>> derived_ingest(std::shared_ptr<Library> library, DerivedKind kind);

// One asset's artifact, when it is pending and its artifact is on the share: true when applied.
Result<bool, LibraryError> derived_ingest_asset_blocking(const Library& library, DerivedKind kind, const Uuid& asset);
asio::awaitable<Result<bool, LibraryError>> derived_ingest_asset(std::shared_ptr<Library> library, DerivedKind kind,
                                                                 Uuid asset);

// In one transaction: false, writing nothing, when the asset is no longer pending for the
// artifact's kind (or, for faces, already has face rows); else the rows, the status and the mark.
Result<bool, LibraryError> derived_apply_artifact(const Library& library, const Uuid& asset, const ContentHash& hash,
                                                  const Artifact& artifact);

Result<bool, LibraryError> derived_asset_is_pending(db::Connection& connection, DerivedKind kind, const Uuid& asset);
// This catalogue's rows of the kind for this content are the ones on the share.
Status<LibraryError> derived_exports_mark(db::Connection& connection, DerivedKind kind, const ContentHash& hash);

}  // namespace quillory
