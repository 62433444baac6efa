#include "core/derived/media_pass.h"

#include <string>

#include "core/library/library_sql.h"
#include "core/assets/assets.h"
#include "core/assets/assets.h"
#include "core/library/scan_status.h"

namespace quillory {

Result<std::vector<Uuid>, LibraryError> media_pass_pending_assets(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto select = library_sql::prepare(
      **connection, "SELECT id FROM assets WHERE media_type_scan_status = " + scan_status::sql(scan_status::kPending));
  if (!select) return make_unexpected(select.error());
  std::vector<Uuid> ids;
  for (;;) {
    auto row = library_sql::step(*select);
    if (!row) return make_unexpected(row.error());
    if (!*row) return ids;
    const std::string text = select->column_text(0);
    auto id = Uuid::parse(text);
    if (!id) return make_unexpected(invalid_data("asset id " + text + " is not a UUID"));
    ids.push_back(*id);
  }
}

}  // namespace quillory
