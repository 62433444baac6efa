#pragma once
// The hybrid logical clock that stamps every replicated change, its fixed-width text key (which
// the catalogue compares as text), and the per-computer clock row `sync_clock`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Wall times are kept in signed 64-bit catalogue columns, so no stamp may go beyond them: a
// larger received wall time could never be stored and would freeze the clock at the limit.
inline constexpr std::uint64_t kHlcMaxWallMs = 9'223'372'036'854'775'807ULL;
inline constexpr std::uint32_t kHlcMaxCounter = 4'294'967'295U;

// A received stamp further ahead of this computer's wall clock than this is refused: taken in,
// it would make every local change of the next years lose to it, or freeze the clock at the
// largest stamp.
inline constexpr std::uint64_t kHlcMaxAheadMs = 24ULL * 60 * 60 * 1000;

struct Hlc {
  std::uint64_t wall_ms = 0;
  std::uint32_t counter = 0;
  Uuid device;

  // Clock order: wall time, then counter, then device id (byte order equals text order).
  auto operator<=>(const Hlc&) const = default;
};

// True when `hlc` lies more than kHlcMaxAheadMs ahead of now.
bool hlc_too_far_ahead(const Hlc& hlc, std::int64_t now_ms);

// 20-digit wall time, "-", 10-digit counter, "-", the lower-case hyphenated device id.
std::string sort_key(const Hlc& hlc);
// Only the canonical key of a clock parses; a wall time above kHlcMaxWallMs is refused.
std::optional<Hlc> hlc_parse_sort_key(std::string_view text);

// {"wall_ms", "counter", "device"} in this order.
Json hlc_to_json(const Hlc& hlc);
// The three keys in any order, others ignored; the error names the first problem.
Result<Hlc, std::string> hlc_from_json(const Json& json);

// "Hlc { wall_ms: 1, counter: 2, device: <uuid> }"
std::string hlc_debug_text(const Hlc& hlc);

// The clock row of this computer, read with the given device id (Database on failure or when
// the row is missing or its counter out of range; a negative wall time reads as 0).
Result<Hlc, LibraryError> store_clock_get(db::Connection& connection, const Uuid& device);
Status<LibraryError> store_clock_set(db::Connection& connection, const Hlc& hlc);

// The next local stamp, persisted. Two ticks never return the same stamp: when the counter is
// used up within one wall millisecond the wall time moves on by one. Database also when the
// clock has reached the largest storable stamp.
Result<Hlc, LibraryError> hlc_tick(db::Connection& connection, const Uuid& device, std::int64_t now_ms);

// Moves the stored clock past every stamp of a received batch (in batch order); an empty batch
// writes the state back unchanged. A stamp too far ahead of now is passed over, never merged.
Status<LibraryError> hlc_receive(db::Connection& connection, const Uuid& device, std::span<const Hlc> received,
                                 std::int64_t now_ms);

}  // namespace quillory
