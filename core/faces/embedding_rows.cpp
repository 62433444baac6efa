#include "core/faces/embedding_rows.h"

#include <algorithm>

namespace quillory::faces {

namespace {

// Sixteen sums side by side, so that the compiler keeps them in vector registers; the AVX2
// clone runs where the processor has it. The order of the additions differs from a plain loop
// by rounding only (a few units in the last place).
constexpr std::size_t kLanes = 16;

__attribute__((target_clones("avx2", "default"))) float dot_kernel(const float* a, const float* b, std::size_t n) {
  float lanes[kLanes] = {};
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += a[i + j] * b[i + j];
  }
  float sum = 0.0f;
  for (float lane : lanes) sum += lane;
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace

void EmbeddingRows::keep(const std::vector<bool>& kept) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < size(); ++from) {
    if (!kept[from]) continue;
    if (to != from) {
      std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(from * kEmbeddingDim), kEmbeddingDim,
                  values_.begin() + static_cast<std::ptrdiff_t>(to * kEmbeddingDim));
    }
    ++to;
  }
  values_.resize(to * kEmbeddingDim);
}

void embedding_dots(const EmbeddingRows& rows, std::span<const float> embedding, std::span<float> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = dot_kernel(rows.row(i).data(), embedding.data(), kEmbeddingDim);
}

}  // namespace quillory::faces
