#pragma once
// The prepared statements a connection keeps for the SQL texts it runs on every call of a busy
// read (the grid's pages): parsing and planning such a statement costs as much as running it.
// A kept statement is lent to one holder at a time, so that two statements of one text may be
// in flight on one connection: while one is lent, the same text is prepared afresh for the
// other. A statement comes back reset, with its bindings cleared (unbound parameters read as
// NULL). SQLite itself prepares a kept statement again when the schema changed since.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/statement.h"

namespace quillory::db {

class StatementCache {
 public:
  // A connection keeps this many texts, the least recently returned going first.
  static constexpr std::size_t kCapacity = 32;

  // The kept statement of this text, taken out of the cache (none when none is kept).
  std::optional<Statement> take(std::string_view sql);
  // Keeps a statement given back by its holder, reset and cleared; dropped when the cache is
  // closed or already keeps one of this text.
  void give_back(std::string sql, Statement statement);
  // Finalizes every kept statement and keeps none from now on: the connection closes.
  void close();

  std::size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::string sql;
    Statement statement;
  };
  std::vector<Kept> kept_;  // the most recently returned last
  bool closed_ = false;
};

// A statement lent from a connection's cache, given back when this goes out of scope. Used by
// the connection's holder and let go before the connection goes back to its pool, like a
// Statement; it stays safe when the connection is closed or gone first (the statement is then
// finalized instead).
class CachedStatement {
 public:
  CachedStatement(std::shared_ptr<StatementCache> cache, std::string sql, Statement statement)
      : cache_(std::move(cache)), sql_(std::move(sql)), statement_(std::move(statement)) {}
  CachedStatement(CachedStatement&& other) noexcept = default;
  CachedStatement& operator=(CachedStatement&&) = delete;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  ~CachedStatement();

  Statement& operator*() { return statement_; }
  Statement* operator->() { return &statement_; }

 private:
  std::shared_ptr<StatementCache> cache_;  // empty once moved from
  std::string sql_;
  Statement statement_;
};

}  // namespace quillory::db
