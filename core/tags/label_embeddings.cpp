#include "core/tags/label_embeddings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillory {

namespace {

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

void write_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

std::string LabelEmbeddingsError::message() const {
  switch (kind) {
    case Kind::Magic:
      return "the file does not begin with LTLE";
    case Kind::Version:
      return "unsupported version " + std::to_string(version);
    case Kind::Length:
      return "expected " + std::to_string(expected) + " bytes of vectors, found " + std::to_string(found);
  }
  return {};
}

Result<LabelEmbeddings, LabelEmbeddingsError> label_embeddings_parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kLabelEmbeddingsHeader || std::memcmp(bytes.data(), "LTLE", 4) != 0) {
    return make_unexpected(LabelEmbeddingsError{});
  }
  const std::uint32_t version = read_u32(bytes, 4);
  if (version != 1) return make_unexpected(LabelEmbeddingsError{LabelEmbeddingsError::Kind::Version, version, 0, 0});
  LabelEmbeddings out;
  out.dim = read_u32(bytes, 8);
  const std::uint64_t count = read_u32(bytes, 12);
  const std::uint64_t expected = 4 * std::uint64_t{out.dim} * count;
  const std::size_t found = bytes.size() - kLabelEmbeddingsHeader;
  if (expected != found) {
    return make_unexpected(LabelEmbeddingsError{LabelEmbeddingsError::Kind::Length, 0,
                                                static_cast<std::size_t>(expected), found});
  }
  std::copy_n(bytes.begin() + 16, out.digest.size(), out.digest.begin());
  out.values.resize(found / 4);
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    out.values[i] = std::bit_cast<float>(read_u32(bytes, kLabelEmbeddingsHeader + 4 * i));
  }
  return out;
}

std::string label_embeddings_bytes(const LabelEmbeddings& embeddings) {
  std::string out("LTLE");
  write_u32(out, 1);
  write_u32(out, embeddings.dim);
  write_u32(out, static_cast<std::uint32_t>(embeddings.rows()));
  out.append(reinterpret_cast<const char*>(embeddings.digest.data()), embeddings.digest.size());
  for (const float value : embeddings.values) write_u32(out, std::bit_cast<std::uint32_t>(value));
  return out;
}

}  // namespace quillory
