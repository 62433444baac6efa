#include "app/commands/ml_running_elsewhere.h"

#include "core/base/json_io.h"

namespace quillory {

std::string ml_running_elsewhere_error(const std::string& device) {
  Json error = Json::object();
  error["code"] = "ml_running_elsewhere";
  error["device"] = device;
  return json_write_compact(error);
}

}  // namespace quillory
