#pragma once
// One unit vector per built-in label, in vocabulary order, against which image embeddings are
// scored. File: "LTLE", version 1, dim, count, a 32-byte digest, then the rows as little-endian
// 32-bit floats. The vectors the program computes carry their version as the digest (see
// label_vectors.h); the tests' stand-in file carries its vocabulary's SHA-256.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace quillory {

struct LabelEmbeddings {
  std::uint32_t dim = 0;
  std::array<std::uint8_t, 32> digest{};
  std::vector<float> values;  // rows of dim values
  std::size_t rows() const { return dim == 0 ? 0 : values.size() / dim; }
};

struct LabelEmbeddingsError {
  enum class Kind { Magic, Version, Length };
  Kind kind = Kind::Magic;
  std::uint32_t version = 0;  // Version
  std::size_t expected = 0;   // Length: payload bytes
  std::size_t found = 0;
  std::string message() const;
};

inline constexpr std::size_t kLabelEmbeddingsHeader = 48;

Result<LabelEmbeddings, LabelEmbeddingsError> label_embeddings_parse(std::span<const std::uint8_t> bytes);
// The file's bytes, which label_embeddings_parse reads back.
std::string label_embeddings_bytes(const LabelEmbeddings& embeddings);

}  // namespace quillory
