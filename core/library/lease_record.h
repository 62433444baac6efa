#pragma once
// The content of a lease file: which take it is, which computer holds it and until when it is
// live. Written as compact JSON; read leniently enough to accept the array form as well, and
// strictly enough that a half-written file is never taken for a lease.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/uuid.h"

namespace quillory {

// How long after its last renewal a lease stays live; every take writes it.
inline constexpr std::uint64_t kLeaseTtlMs = 600'000;

struct LeaseRecord {
  Uuid token;  // one take; kept by every renewal
  Uuid device_id;
  std::string device_name;
  std::uint64_t acquired_ms = 0;
  std::uint64_t heartbeat_ms = 0;
  std::uint64_t ttl_ms = kLeaseTtlMs;

  bool operator==(const LeaseRecord&) const = default;
};

// Compact JSON, keys token, device_id, device_name, acquired_ms, heartbeat_ms, ttl_ms.
std::string lease_record_encode(const LeaseRecord& record);

// The record, or none when the bytes are not a readable lease: all six keys are required (as
// an object, or as an array of the six values in that order), no key twice, the times
// non-negative integers and both UUIDs valid.
std::optional<LeaseRecord> lease_record_decode(std::string_view bytes);

// The last renewal plus the time to live, saturating instead of wrapping around.
std::uint64_t lease_live_until(const LeaseRecord& record);

}  // namespace quillory
