#include "core/map/map_error.h"

namespace quillory {

std::string MapError::message() const {
  switch (kind) {
    case Kind::InvalidPath:
      return "invalid map resource path: " + detail;
    case Kind::Unavailable:
      return "map resource " + key + " is not available offline" + (detail.empty() ? "" : ": " + detail);
    case Kind::Storage:
      return "map storage: " + detail;
    case Kind::Corrupt:
      return "map resource " + key + " is corrupt: " + detail;
  }
  return detail;
}

std::string_view MapError::code() const {
  switch (kind) {
    case Kind::InvalidPath:
      return "invalid_path";
    case Kind::Unavailable:
      return "unavailable";
    case Kind::Storage:
    case Kind::Corrupt:
      break;
  }
  return "storage";
}

}  // namespace quillory
