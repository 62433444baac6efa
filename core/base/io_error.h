#pragma once
// A file-system failure: a kind that callers test (not found, already exists, other) and the
// text shown to the user.
#include <string>
#include <system_error>

namespace quillory {

struct IoError {
  std::error_code code;
  std::string message;

  // The operating system's failure with its own message (strerror).
  static IoError from_errno(int err);
  static IoError from_code(std::error_code ec);
  // A failure of a given kind with a text of our own.
  static IoError with_message(std::errc kind, std::string text);

  bool is_not_found() const { return code == std::errc::no_such_file_or_directory; }
  bool is_already_exists() const { return code == std::errc::file_exists; }
  bool is_too_large() const { return code == std::errc::file_too_large; }
  const std::string& text() const { return message; }
};

}  // namespace quillory
