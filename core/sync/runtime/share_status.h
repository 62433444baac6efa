#pragma once
// What the interface shows of an open library's sync: the kind of volume, the link state, the
// operations waiting to be sent, the last caught-up sync and the other computers' operations
// carried out since the library opened. Read from this computer alone, never from the share.
#include <cstdint>
#include <optional>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory {

struct ShareStatus {
  bool on_network_volume = false;
  LinkState link = LinkState::Online;
  std::uint64_t waiting_changes = 0;
  std::optional<std::uint64_t> synced_at_ms;  // none before the first caught-up sync
  std::uint64_t remote_changes = 0;
};

// Blocks on the catalogue for the outbox count.
Result<ShareStatus, LibraryError> share_status_read(const Library& library);

// {"volume_kind","link","waiting_changes","synced_at_ms","remote_changes"} in that order.
Json share_status_json(const ShareStatus& status);

}  // namespace quillory
