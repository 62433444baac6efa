#pragma once
// One unit vector per built-in label, in vocabulary order, against which image embeddings are
// scored. File: "LTLE", version 1, dim, count, the vocabulary file's SHA-256, then the rows as
// little-endian 32-bit floats.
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

}  // namespace quillory
