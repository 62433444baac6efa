#pragma once
// The one error of the map: a bad resource path, a resource no store holds and the service
// cannot deliver, a failing database or file, or a stored copy that does not decompress.
#include <string>
#include <string_view>

namespace quillory {

struct MapError {
  enum class Kind { InvalidPath, Unavailable, Storage, Corrupt };
  Kind kind = Kind::Storage;
  std::string key;     // Unavailable, Corrupt
  // The reason (InvalidPath), the underlying error's own text, or why the service's answer was
  // refused (Unavailable; empty when it was simply not there).
  std::string detail;

  static MapError invalid_path(std::string_view reason) { return {Kind::InvalidPath, {}, std::string(reason)}; }
  static MapError unavailable(std::string_view key, std::string_view refused = {}) {
    return {Kind::Unavailable, std::string(key), std::string(refused)};
  }
  static MapError storage(std::string_view text) { return {Kind::Storage, {}, std::string(text)}; }
  static MapError corrupt(std::string_view key, std::string_view text) {
    return {Kind::Corrupt, std::string(key), std::string(text)};
  }

  std::string message() const;
  // What the interface branches on: "invalid_path", "unavailable" or "storage" (a corrupt copy
  // is a storage fault to the user).
  std::string_view code() const;
};

}  // namespace quillory
