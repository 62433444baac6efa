#pragma once
// A folder turned read-only in place, as a share mounted read-only is: a bind mount of the folder
// onto itself, remounted read-only, for as long as the object lives. Only root can mount; a test
// that needs it fails when `mounted()` is false, as the test programs run as root here and in CI.
#include <sys/mount.h>

#include <filesystem>

namespace quillory::testing {

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) release();
  }
  ~ReadOnlyMount() { release(); }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool mounted() const { return mounted_; }
  void release() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace quillory::testing
