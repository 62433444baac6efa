#pragma once
// The vector of a snapshot: the catalogue version it was taken from and, per device directory,
// the last segment that catalogue had applied. Written in one exact layout; read strictly.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"

namespace quillory {

struct SnapshotVector {
  std::int64_t catalog_version = 0;
  std::map<Uuid, std::uint64_t> devices;
  bool operator==(const SnapshotVector&) const = default;
};

// Two-space indentation, devices in id order, no line feed after the closing brace.
std::string snapshot_vector_to_json(const SnapshotVector& vector);

// An object with both keys once each (others ignored) or the array [catalog_version, devices];
// the error names the first problem.
Result<SnapshotVector, std::string> snapshot_vector_from_json(std::string_view text);

}  // namespace quillory
