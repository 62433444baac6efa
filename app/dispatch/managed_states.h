#pragma once
// The shared states that commands receive, registered once when the shell is built and handed
// to every call that declares them.
#include <memory>

namespace quillory {

class LibraryState;
class BootState;
class MapState;
class VideoProxyBuilds;

struct ManagedStates {
  std::shared_ptr<LibraryState> library;
  std::shared_ptr<BootState> boot;
  std::shared_ptr<MapState> map;
  std::shared_ptr<VideoProxyBuilds> builds;
};

// Replaces the registered states; the shell calls it once before it serves calls.
void managed_states_register(ManagedStates states);
ManagedStates managed_states();

}  // namespace quillory
