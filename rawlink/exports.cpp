// The six exported functions. Each checks its pointers, runs its path under the boundary guard
// and writes its out-parameters only on success.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "rawlink/boundary.h"
#include "rawlink/decode_pool.h"
#include "rawlink/quillory_rawlink.h"
#include "rawlink/raw_paths.h"

namespace {

using quillory::rawlink::Outcome;

constexpr std::uint32_t kAbiVersion = 3;

// Runs a path on the decode pool; the result (or what it threw) comes back to this thread.
template <class Path>
auto on_pool(Path&& path) -> decltype(path()) {
  std::optional<decltype(path())> result;
  quillory::rawlink::run_on_decode_pool([&] { result.emplace(path()); });
  return std::move(*result);
}

}  // namespace

extern "C" {

uint32_t quillory_rawlink_abi_version(void) { return kAbiVersion; }

int32_t quillory_rawlink_decode(const uint8_t* data, uint64_t len, uint8_t** out_ptr,
                                uint64_t* out_len, uint32_t* out_width, uint32_t* out_height,
                                char* err_buf, uint64_t err_cap) {
  if (data == nullptr || out_ptr == nullptr || out_len == nullptr || out_width == nullptr ||
      out_height == nullptr) {
    return QUILLORY_RAWLINK_NULL_POINTER;
  }
  return quillory::rawlink::guarded(err_buf, err_cap, [&]() -> Outcome {
    auto image = on_pool([&] { return quillory::rawlink::develop_raw(data, len); });
    if (!image) return tl::make_unexpected(std::move(image.error()));
    *out_len = image->pixels.size();
    *out_width = image->width;
    *out_height = image->height;
    *out_ptr = image->pixels.release();
    return {};
  });
}

int32_t quillory_rawlink_dimensions(const uint8_t* data, uint64_t len, uint32_t* out_width,
                                    uint32_t* out_height, char* err_buf, uint64_t err_cap) {
  if (data == nullptr || out_width == nullptr || out_height == nullptr) {
    return QUILLORY_RAWLINK_NULL_POINTER;
  }
  return quillory::rawlink::guarded(err_buf, err_cap, [&]() -> Outcome {
    // On the calling thread: sizing a file never waits behind queued decodes.
    auto size = quillory::rawlink::raw_dimensions(data, len);
    if (!size) return tl::make_unexpected(std::move(size.error()));
    *out_width = size->width;
    *out_height = size->height;
    return {};
  });
}

int32_t quillory_rawlink_preview(const uint8_t* data, uint64_t len, uint8_t** out_ptr,
                                 uint64_t* out_len, char* err_buf, uint64_t err_cap) {
  if (data == nullptr || out_ptr == nullptr || out_len == nullptr) {
    return QUILLORY_RAWLINK_NULL_POINTER;
  }
  return quillory::rawlink::guarded(err_buf, err_cap, [&]() -> Outcome {
    auto jpeg = on_pool([&] { return quillory::rawlink::extract_preview_jpeg(data, len); });
    if (!jpeg) return tl::make_unexpected(std::move(jpeg.error()));
    *out_len = jpeg->size();
    *out_ptr = jpeg->release();
    return {};
  });
}

void quillory_rawlink_free_buffer(uint8_t* buf, uint64_t len) {
  quillory::rawlink::OwnedBuffer::release_block(buf, len);
}

int32_t quillory_rawlink_set_thread_limit(uint32_t threads) {
  return quillory::rawlink::guarded(nullptr, 0, [&]() -> Outcome {
    if (!quillory::rawlink::set_decode_thread_limit(threads)) {
      return tl::make_unexpected(std::string("decode pool not built"));
    }
    return {};
  });
}

}  // extern "C"
