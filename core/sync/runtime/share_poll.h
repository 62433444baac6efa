#pragma once
// Every 5 s a step probes the folder, moves the share link
// between online, unanswered, offline and draining, sends what waits while draining, pulls other
// computers' operations and keeps the time of the last step that ended caught up.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

inline constexpr std::int64_t kSyncedAtSaveIntervalMs = 60'000;

// Runs until its task is cancelled; a step it started then runs to its end.
asio::awaitable<void> share_poll_loop(std::shared_ptr<Library> library);
asio::awaitable<void> share_poll_step(std::shared_ptr<Library> library);

// What the interface shows of an open library's sync: the kind of volume, the link state, the
// operations waiting to be sent, the last caught-up sync and the other computers' operations
// carried out since the library opened. Read from this computer alone, never from the share.

struct ShareStatus {
  bool on_network_volume = false;
  LinkState link = LinkState::Online;
  std::uint64_t waiting_changes = 0;
  std::optional<std::uint64_t> synced_at_ms;  // none before the first caught-up sync
  std::uint64_t remote_changes = 0;
  std::optional<std::string> pull_error;  // why the last pull failed; none once one succeeded
  // Why the last sync scan failed, stopped early or left files unindexed, or that the scans wait
  // for the share; none once one ran through.
  std::optional<std::string> scan_error;
  // Why the library folder failed the last poll: it did not answer, or it returned an error
  // while this computer's changes went out or other computers' came in; none once a poll ran
  // through. A link that reads "online" between two failing polls is told apart by it.
  std::optional<std::string> share_error;
};

// Blocks on the catalogue for the outbox count.
Result<ShareStatus, LibraryError> share_status_read(const Library& library);

// {"volume_kind","link","waiting_changes","synced_at_ms","remote_changes","pull_error",
// "scan_error","share_error"} in that order; each error is null when the last run succeeded.
Json share_status_json(const ShareStatus& status);

}  // namespace quillory
