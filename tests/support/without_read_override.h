#pragma once
// A folder without permissions that the test process really cannot read, even when the tests
// run as root.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillory::testing {

// Takes the calling thread's power to read any folder away (the tests may run as root), so
// that a folder without permissions really cannot be read.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    EXPECT_EQ(::syscall(SYS_capset, &header_, reduced), 0);
  }
  ~WithoutReadOverride() { ::syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

}  // namespace quillory::testing
