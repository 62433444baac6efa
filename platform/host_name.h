#pragma once
// The computer's name as other computers are shown it.
#include <optional>
#include <span>
#include <string>

namespace quillory::platform {

// The host name (gethostname); when it cannot be read or is not valid UTF-8, the configured
// static host name (/etc/hostname); when that fails too, "LocalHost".
std::string computer_name();

// The first candidate that was read, is not empty and is valid UTF-8; else "LocalHost".
std::string first_usable_host_name(std::span<const std::optional<std::string>> candidates);

}  // namespace quillory::platform
