/*
 * Lends prepared statements by SQL text: take moves one out of the vector, and CachedStatement's
 * destructor brings it back through give_back.
 */
#include "core/db/statement_cache.h"

#include <algorithm>
#include <utility>

namespace quillory::db {

std::optional<Statement> StatementCache::take(std::string_view sql) {
  const auto found = std::find_if(kept_.rbegin(), kept_.rend(), [sql](const Kept& kept) { return kept.sql == sql; });
  if (found == kept_.rend()) return std::nullopt;
  std::optional<Statement> statement(std::move(found->statement));
  // base() of a reverse iterator points one element further on, hence the next: for a match at
  // index 1, found.base() is index 2 and next(found).base() is index 1.
  kept_.erase(std::next(found).base());
  return statement;
}

void StatementCache::give_back(std::string sql, Statement statement) {
  if (closed_) return;
  if (std::any_of(kept_.begin(), kept_.end(), [&sql](const Kept& kept) { return kept.sql == sql; })) return;
  statement.reset();
  statement.clear_bindings();
  // The front is the one returned longest ago.
  if (kept_.size() == kCapacity) kept_.erase(kept_.begin());
  kept_.push_back(Kept{std::move(sql), std::move(statement)});
}

void StatementCache::close() {
  closed_ = true;
  kept_.clear();
}

CachedStatement::~CachedStatement() {
  if (cache_) cache_->give_back(std::move(sql_), std::move(statement_));
}

}  // namespace quillory::db
