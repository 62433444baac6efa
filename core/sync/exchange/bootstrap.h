#pragma once
// A computer that lacks segments no longer on the share (the next one it would read of some
// device was pruned) starts again from the newest snapshot that covers what is still there; when
// that one does not load, the next older covering one is tried in the same pull. The pull then
// reads every device from the snapshot's read positions on. One that can still read everything
// it lacks reads it: a snapshot replaces the catalogue's albums, people and settings wholesale.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/oplog/hlc.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/snapshot_files.h"

namespace quillory {

// Whether this computer must start again from a snapshot, and which snapshots may serve: the
// next segment it would read of some device is gone from the share, and a snapshot serves when
// it reaches up to every device's lowest segment still there.
using SegmentMap = std::map<Uuid, std::uint64_t>;  // device id -> segment number
using SnapshotEntry = std::pair<Hlc, SnapshotVector>;

// What this computer holds of each device's segments: those it has read (its cursors), and of
// its own those it has published, whose changes its catalogue had before any pull read them back.
SegmentMap bootstrap_held(const SegmentMap& cursors, const Uuid& own_device, std::uint64_t own_published);

// True when for some device of `lowest` (the lowest segment of every non-empty device folder)
// the segment after the last one held is no longer on the share. A device this computer holds
// nothing of counts only while it holds nothing at all: one whose folder starts late, beside
// devices this computer follows or has written to, waits for its segments instead of replacing
// what is here.
bool bootstrap_needed(const SegmentMap& held, const SegmentMap& lowest);

// What a snapshot's vector may claim: no more of this computer's own segments than it has
// published, and of every device with segments on the share (`highest`: its highest one) no
// segment beyond those. A vector that claims more would move the cursors past changes that no
// snapshot holds, and they would never be read.
bool snapshot_claims_hold(const SnapshotEntry& entry, const SegmentMap& highest, const Uuid& own_device,
                          std::uint64_t own_published);

// The snapshot is of this catalogue version and continues every device where its folder starts.
bool snapshot_covers_share(std::int64_t catalog_version, const SegmentMap& lowest, const SnapshotEntry& entry);

// The covering snapshots, newest first: the first is the one to load, the others stand in when
// it does not load.
std::vector<SnapshotEntry> snapshot_choices_for_bootstrap(std::vector<SnapshotEntry> entries,
                                                          std::int64_t catalog_version, const SegmentMap& lowest);

// `lowest` and `highest`: the lowest and highest segment of every device folder that holds one.
// True when the catalogue was started from a snapshot; false when none was needed or none
// covers the share with claims that hold. Called by the pull under its reader lock; blocks on
// the share and the catalogue.
Result<bool, LibraryError> bootstrap_from_snapshot(const SyncSite& site, const SegmentMap& lowest,
                                                   const SegmentMap& highest);

}  // namespace quillory
