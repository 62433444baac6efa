#include "core/sync/exchange/sync_site.h"

#include <map>
#include <string>
#include <system_error>

namespace quillory {
namespace {

class LockRegistry {
 public:
  std::mutex& lock_for(const std::filesystem::path& catalogue_path) {
    std::error_code ec;
    auto key = std::filesystem::weakly_canonical(catalogue_path, ec);
    if (ec) key = catalogue_path.lexically_normal();
    std::lock_guard guard(mutex_);
    auto& slot = locks_[key.native()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<std::mutex>> locks_;  // never shrinks: one per catalogue
};

}  // namespace

std::mutex& sync_writer_lock(const std::filesystem::path& catalogue_path) {
  // Never destroyed: a blocking job still running at exit may take its lock.
  static LockRegistry* const registry = new LockRegistry;
  return registry->lock_for(catalogue_path);
}

std::mutex& sync_reader_lock(const std::filesystem::path& catalogue_path) {
  // Never destroyed: a blocking job still running at exit may take its lock.
  static LockRegistry* const registry = new LockRegistry;
  return registry->lock_for(catalogue_path);
}

std::mutex& sync_local_copy_lock(const std::filesystem::path& catalogue_path) {
  // Never destroyed: a blocking job still running at exit may take its lock.
  static LockRegistry* const registry = new LockRegistry;
  return registry->lock_for(catalogue_path);
}

}  // namespace quillory
