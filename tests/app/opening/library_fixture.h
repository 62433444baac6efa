#pragma once
// A computer of its own for library tests: HOME and the XDG folders in a temporary folder,
// this computer's context (with a volume probe the test decides) and a LibraryState whose
// configuration file lives there too.
#include <memory>

#include "app/state/app_config.h"
#include "app/state/library_state.h"
#include "core/library/device_context.h"
#include "core/library/volume_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

class FixedVolumeProbe final : public VolumeProbe {
 public:
  explicit FixedVolumeProbe(bool network) : network_(network) {}
  VolumeInfo probe(const std::filesystem::path&) const override {
    if (network_) return VolumeInfo{VolumeInfo::Undetermined{}};
    return VolumeInfo{VolumeInfo::MountLocal{true}};
  }

 private:
  bool network_;
};

struct TestComputer {
  TempDir dir;
  ScopedEnv env;
  std::shared_ptr<const DeviceContext> context;

  explicit TestComputer(bool network_volumes = false) {
    env.set("HOME", (dir / "home").native());
    env.set("XDG_CONFIG_HOME", (dir / "config").native());
    env.set("XDG_DATA_HOME", (dir / "data").native());
    env.set("XDG_CACHE_HOME", (dir / "cache").native());
    std::filesystem::create_directories(dir / "home");
    auto built = device_context_new(dir / "data" / "quillory", "test-computer");
    if (built) {
      built->volume_probe = std::make_shared<FixedVolumeProbe>(network_volumes);
      context = std::make_shared<const DeviceContext>(std::move(*built));
    }
  }

  std::filesystem::path config_file() const { return dir / "config" / "quillory" / "config.json"; }

  // A fresh process's view: the configuration as the file holds it, this computer's context.
  std::shared_ptr<LibraryState> state() const {
    auto state = std::make_shared<LibraryState>(app_config_read(config_file()), config_file());
    state->device_context_store(context);
    return state;
  }
};

}  // namespace quillory::testing
