#pragma once
// The face pass's catalogue statements: the pending photos, their statuses, the faces one photo
// yields, the counts of the progress record, the anchors of a run and the reset before a rescan.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/faces/clusterer.h"
#include "core/faces/face_analyze.h"
#include "core/faces/face_error.h"
#include "core/library/scan_status.h"

namespace quillory::faces {

struct PendingPhoto {
  Uuid asset_id;
  std::optional<ContentHash> content_hash;  // only when the stored value is exactly 32 bytes
  std::string stored_path;
};

struct PendingCounts {
  std::uint32_t pending = 0;  // live assets waiting for analysis
  std::uint32_t total = 0;    // live assets
};

// Oldest import first, trashed assets left out. An id that is not a UUID is given
// "processing_failed" on the spot, so that it cannot come back in every batch.
Result<std::vector<PendingPhoto>, FaceError> face_pending_batch(db::Connection& connection, std::uint32_t limit);

Status<FaceError> face_scan_status_set(db::Connection& connection, const Uuid& asset, std::string_view status);

// The faces with their embeddings and the status "scanned", in one transaction, so that a photo
// whose storing fails keeps no half of its faces for the next pass to add again. False, storing
// nothing, when the photo is no longer pending (another computer's faces were taken over
// meanwhile), checked in the same transaction.
Result<bool, FaceError> face_photo_store(db::Connection& connection, const Uuid& asset,
                                         const std::vector<DetectedFace>& faces, std::int64_t created_ms);

Result<PendingCounts, FaceError> face_pending_counts(db::Connection& connection);

// Every embedding and face, every person no operation named; analysed photos back to pending
// (faces_reset), in one transaction.
Status<FaceError> face_scan_reset(db::Connection& connection);

// The faces whose person is known and whose embedding is 512 values, as anchors.
Result<std::vector<ClusterAnchor>, FaceError> face_seed_anchors(db::Connection& connection);

// The people's merges and deletions and the faces the user placed, as clustering must follow them.
Result<CatalogueView, FaceError> face_catalogue_view_read(db::Connection& connection);

// New people and face assignments queued by clustering, in one transaction: all or none. Each
// face goes to the live person its assignment leads to (nobody for a deleted one), and a face
// the user placed keeps the user's person; the photos' search texts take their people's names in
// the same transaction. The number written.
Result<std::uint32_t, FaceError> face_assignments_write(db::Connection& connection,
                                                        const std::vector<ClusterAssignment>& assignments,
                                                        std::int64_t now_ms);

}  // namespace quillory::faces
