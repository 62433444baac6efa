#pragma once
// The coded error of a machine-learning command while another computer holds the library's
// lease: {"code":"ml_running_elsewhere","device":name} as compact JSON, so the page can branch on it.
#include <string>

namespace quillory {

std::string ml_running_elsewhere_error(const std::string& device);

}  // namespace quillory
