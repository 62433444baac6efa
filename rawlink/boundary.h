#pragma once
// The export boundary: work reports a handled failure as a text; anything thrown is caught here
// and becomes status -2, so nothing ever unwinds into the caller.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "rawlink/quillory_rawlink.h"

namespace quillory::rawlink {

// A handled failure: its text, and whether it says that the file's image data is missing, cut
// short or corrupt (status -4, so that the program can stand the camera's preview in for it).
struct Failure {
  // Implicit, so that a plain text is a failure of the ordinary kind.
  Failure(std::string reason, bool damaged = false) : text(std::move(reason)), damaged_data(damaged) {}
  std::string text;
  bool damaged_data;
};

using Outcome = tl::expected<void, Failure>;

// Copies at most cap - 1 bytes of the text and a terminating zero; the cut counts bytes, so it
// may fall inside a multi-byte character (the caller repairs that when it reads the text).
inline void write_error(char* err_buf, std::uint64_t err_cap, std::string_view text) noexcept {
  if (err_buf == nullptr || err_cap == 0) return;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(err_cap - 1, text.size()));
  std::memcpy(err_buf, text.data(), n);
  err_buf[n] = '\0';
}

inline std::string panic_text(std::exception_ptr failure) {
  constexpr std::string_view kPrefix = "panic in rawlink: ";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string(kPrefix) + e.what();
  } catch (const char* text) {
    return std::string(kPrefix) + text;
  } catch (const std::string& text) {
    return std::string(kPrefix) + text;
  } catch (...) {
    return std::string(kPrefix) + "opaque panic payload";
  }
}

// Runs work (returning Outcome) and turns its result into a status and an error text.
template <class Work>
std::int32_t guarded(char* err_buf, std::uint64_t err_cap, Work&& work) noexcept {
  try {
    Outcome outcome = work();
    if (outcome) return QUILLORY_RAWLINK_OK;
    write_error(err_buf, err_cap, outcome.error().text);
    return outcome.error().damaged_data ? QUILLORY_RAWLINK_DAMAGED : QUILLORY_RAWLINK_FAILED;
  } catch (...) {
    try {
      write_error(err_buf, err_cap, panic_text(std::current_exception()));
    } catch (...) {
      write_error(err_buf, err_cap, "panic in rawlink: opaque panic payload");
    }
    return QUILLORY_RAWLINK_PANIC;
  }
}

}  // namespace quillory::rawlink
