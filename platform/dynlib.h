#pragma once
// Shared libraries loaded at run time (dlopen/dlsym), and the program's own file.
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace quillory::platform {

// A loaded library stays loaded for the rest of the process: libraries such as the RAW bridge
// start threads (OpenMP's) whose code must not go away under them.
class DynamicLibrary {
 public:
  // Loads exactly the file named: a name without a folder is taken from the current folder,
  // never from the system's library path. Symbols resolve now and stay local to the library.
  // The error is the loader's own text.
  static Result<DynamicLibrary, std::string> open(const std::filesystem::path& path);

  // The address of an exported symbol; the error is the loader's text.
  Result<void*, std::string> symbol(const char* name) const;

  // Gives the library back, for one found unfit before any of its code ran.
  void unload() &&;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// The running program's file (/proc/self/exe), when the system tells it.
Result<std::filesystem::path, std::string> executable_path();

}  // namespace quillory::platform
