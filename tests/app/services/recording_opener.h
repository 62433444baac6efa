#pragma once
// An opener that records what it was asked to open, installed in place of xdg-open by tests.
#include <string>
#include <vector>

#include "app/services/opener.h"

namespace quillory::testing {

class RecordingOpener final : public Opener {
 public:
  Status<std::string> open(const std::string& target) override {
    targets.push_back(target);
    if (fail) return make_unexpected(std::string("no handler"));
    return {};
  }
  std::vector<std::string> targets;
  bool fail = false;
};

}  // namespace quillory::testing
