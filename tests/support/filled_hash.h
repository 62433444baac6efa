#pragma once
// A content hash whose 32 bytes are all `byte`: distinct, readable hashes for catalogue rows.
#include <cstdint>

#include "core/base/content_hash.h"

namespace quillory::testing {

inline ContentHash hash_of(std::uint8_t byte) {
  ContentHash::Bytes bytes{};
  bytes.fill(byte);
  return ContentHash(bytes);
}

}  // namespace quillory::testing
