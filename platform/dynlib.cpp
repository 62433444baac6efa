#include "platform/dynlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quillory::platform {
namespace {

std::string last_loader_error(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

Result<DynamicLibrary, std::string> DynamicLibrary::open(const std::filesystem::path& path) {
  // dlopen looks a name without a slash up in the system's library path, which would load some
  // other file than the one named; "./" keeps it to the current folder.
  std::string spec = path.native();
  if (spec.find('/') == std::string::npos) spec = "./" + spec;
  dlerror();
  void* handle = dlopen(spec.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return make_unexpected(last_loader_error("cannot load the library"));
  return DynamicLibrary(handle);
}

Result<void*, std::string> DynamicLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return make_unexpected(std::string("the library is not loaded"));
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    return make_unexpected(last_loader_error((std::string(name) + " not found").c_str()));
  }
  return address;
}

void DynamicLibrary::unload() && {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

Result<std::filesystem::path, std::string> executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return make_unexpected(std::string(std::strerror(errno)));
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quillory::platform
