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

// How long after its last renewal a lease stays live; every take writes it, and a larger value
// read from a file is bounded to it, so that no file can hold the lease for good.
inline constexpr std::uint64_t kLeaseTtlMs = 600'000;
// How far ahead of the reader's clock a heartbeat may lie and still count: a holder whose clock
// runs further ahead would otherwise keep the lease for as long as its clock is wrong.
inline constexpr std::uint64_t kLeaseMaxClockSkewMs = 300'000;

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

// The last renewal plus the time to live (at most kLeaseTtlMs), saturating instead of wrapping.
std::uint64_t lease_live_until(const LeaseRecord& record);

// Live at `now` by the reader's clock: renewed within the time to live, and not stamped more
// than kLeaseMaxClockSkewMs ahead.
bool lease_is_live(const LeaseRecord& record, std::uint64_t now);
// The same rule for a lease last renewed (or a lease file last changed) at `renewed_ms`.
bool lease_is_live_at(std::uint64_t renewed_ms, std::uint64_t ttl_ms, std::uint64_t now);

}  // namespace quillory
