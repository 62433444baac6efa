#include "core/faces/embedding_rows.h"

#include <cblas.h>

#include <algorithm>
#include <mutex>

namespace quillory::faces {

namespace {

// Sixteen sums side by side, so that the compiler keeps them in vector registers; the AVX2
// clone runs where the processor has it. The order of the additions differs from a plain loop
// by rounding only (a few units in the last place). One face against many is bound by memory,
// where this is as fast as the BLAS's matrix-vector product (faster here).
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

// The clustering runs on one thread of its own: the products stay on it rather than waking
// OpenBLAS's own threads.
void blas_on_this_thread() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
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

void embedding_products(const EmbeddingRows& rows, std::size_t first, std::size_t last, std::span<float> out) {
  if (first >= last) return;
  blas_on_this_thread();
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<blasint>(last - first), static_cast<blasint>(last),
              static_cast<blasint>(kEmbeddingDim), 1.0f, rows.row(first).data(), static_cast<blasint>(kEmbeddingDim),
              rows.row(0).data(), static_cast<blasint>(kEmbeddingDim), 0.0f, out.data(), static_cast<blasint>(last));
}

}  // namespace quillory::faces
