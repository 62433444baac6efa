#pragma once
// A change of a library setting: journaled as a `setting` operation of the op log in the same
// transaction as the row.
#include <optional>
#include <string>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/db/transaction.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/library/library_settings.h"
#include "core/oplog/journal.h"

namespace quillory {

// Changes a key (none removes it): nothing happens when the cache already holds that value;
// otherwise the setting operation is journaled and applied in one transaction, and the cache
// follows after the commit. On any error table, outbox and cache stay as they were.
Status<LibraryError> library_setting_set(const db::Pool& pool, LibrarySettings& settings, const JournalClock& clock,
                                         const std::string& key, std::optional<Json> value);
Status<LibraryError> library_setting_set(Library& library, const std::string& key, std::optional<Json> value);

// The setting operation journaled and applied inside the caller's transaction, for a change
// that must commit together with other rows; the caller puts the value into the cache once the
// transaction committed.
Status<LibraryError> library_setting_journal(db::Transaction& transaction, const JournalClock& clock,
                                             const std::string& key, const std::optional<Json>& value);

}  // namespace quillory
