#include "core/sync/exchange/exchange.h"

#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "core/library/library_paths.h"
#include "core/library/library_settings.h"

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

SyncSite library_sync_site(Library& library) {
  return {.root = library.root,
          .device = library.identity.id,
          .pool = library.pool,
          .catalogue_path = catalog_db_path(library),
          .clock = *library.clock,
          .share = std::make_shared<LocalShareFs>(sync_dir(library.root)),
          .remote_changes = &library.counters.remote_ops_applied,
          .pull_failure = &library.pull_failure,
          .reload_settings = [&library] { return library_settings_reload(library); }};
}

}  // namespace quillory
