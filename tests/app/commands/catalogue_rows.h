#pragma once
// Reading and seeding the open library's catalogue beside the page's calls.
#include <cstdio>
#include <string>
#include <vector>

#include "app/state/library_state.h"
#include "core/library/library.h"

namespace quillory::testing {

// The first column of every row the statement yields, as text.
inline std::vector<std::string> catalogue_rows(LibraryState& state, const std::string& statement) {
  auto connection = state.current_library()->pool.acquire().value();
  auto query = connection->prepare(statement).value();
  std::vector<std::string> rows;
  while (query.step().value()) rows.push_back(query.column_count() > 0 ? query.column_text(0) : "");
  return rows;
}

// A content hash in hex made of the seed's byte repeated.
inline std::string seeded_hash_hex(int seed) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", seed & 0xff);
  std::string hash;
  for (int i = 0; i < 32; ++i) hash += hex;
  return hash;
}

}  // namespace quillory::testing
