#include "core/faces/embedding_rows.h"

#include <cblas.h>

#include <algorithm>
#include <mutex>

namespace quillory::faces {

namespace {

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
  if (out.empty()) return;
  blas_on_this_thread();
  cblas_sgemv(CblasRowMajor, CblasNoTrans, static_cast<blasint>(out.size()), static_cast<blasint>(kEmbeddingDim), 1.0f,
              rows.row(0).data(), static_cast<blasint>(kEmbeddingDim), embedding.data(), 1, 0.0f, out.data(), 1);
}

void embedding_products(const EmbeddingRows& rows, std::size_t first, std::size_t last, std::span<float> out) {
  if (first >= last) return;
  blas_on_this_thread();
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<blasint>(last - first), static_cast<blasint>(last),
              static_cast<blasint>(kEmbeddingDim), 1.0f, rows.row(first).data(), static_cast<blasint>(kEmbeddingDim),
              rows.row(0).data(), static_cast<blasint>(kEmbeddingDim), 0.0f, out.data(), static_cast<blasint>(last));
}

}  // namespace quillory::faces
