#pragma once
// Face embeddings held one after another in one block of floats, so that one face is compared
// with thousands of others in one pass over contiguous memory, with a vectorised dot product, and
// many with many in one product of a tuned BLAS.
#include <cstddef>
#include <span>
#include <vector>

#include "core/faces/face_models.h"

namespace quillory::faces {

class EmbeddingRows {
 public:
  std::size_t size() const { return values_.size() / kEmbeddingDim; }
  bool empty() const { return values_.empty(); }
  std::span<const float> row(std::size_t i) const { return {values_.data() + i * kEmbeddingDim, kEmbeddingDim}; }
  // `embedding` holds kEmbeddingDim values.
  void push(std::span<const float> embedding) { values_.insert(values_.end(), embedding.begin(), embedding.end()); }
  // Keeps the rows whose flag is true, in order.
  void keep(const std::vector<bool>& kept);
  void clear() { values_.clear(); }

 private:
  std::vector<float> values_;
};

// out[i] = the dot product of rows[i] with `embedding`, for the first out.size() rows.
void embedding_dots(const EmbeddingRows& rows, std::span<const float> embedding, std::span<float> out);

// The rows first to last (exclusive) against the rows before last: out[(u - first) * last + w]
// = the dot product of rows[u] with rows[w]; `out` holds (last - first) * last values.
void embedding_products(const EmbeddingRows& rows, std::size_t first, std::size_t last, std::span<float> out);

}  // namespace quillory::faces
