#pragma once
// A block allocated by the bridge for the caller: pointer and length describe the whole
// allocation, and it comes back through quillory_rawlink_free_buffer with that same length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace quillory::rawlink {

class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  // An empty buffer is a placeholder pointer that owns nothing.
  explicit OwnedBuffer(std::size_t len) : size_(len) {
    if (len == 0) return;
    data_ = static_cast<std::uint8_t*>(std::malloc(len));
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~OwnedBuffer() { release_block(data_, size_); }
  OwnedBuffer(OwnedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  OwnedBuffer& operator=(OwnedBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }

  std::uint8_t* data() { return data_ != nullptr ? data_ : placeholder(); }
  std::size_t size() const { return size_; }
  // Hands the block to the caller.
  std::uint8_t* release() {
    std::uint8_t* out = data();
    data_ = nullptr;
    size_ = 0;
    return out;
  }

  static void release_block(std::uint8_t* data, std::size_t len) {
    if (data != nullptr && len != 0) std::free(data);
  }

 private:
  static std::uint8_t* placeholder() {
    static std::uint8_t byte = 0;
    return &byte;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quillory::rawlink
