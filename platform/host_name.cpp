#include "platform/host_name.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <fstream>

#include "core/base/path_text.h"

namespace quillory::platform {
namespace {

std::optional<std::string> kernel_host_name() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
  return std::string(buffer.data());
}

std::optional<std::string> static_host_name() {
  std::ifstream file("/etc/hostname");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  const auto end = line.find_last_not_of(" \t\r");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace

std::string first_usable_host_name(std::span<const std::optional<std::string>> candidates) {
  for (const auto& name : candidates) {
    if (name && !name->empty() && utf8_valid(*name)) return *name;
  }
  return "LocalHost";
}

std::string computer_name() {
  const std::array<std::optional<std::string>, 2> candidates = {kernel_host_name(),
                                                                static_host_name()};
  return first_usable_host_name(candidates);
}

}  // namespace quillory::platform
