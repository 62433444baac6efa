#include "core/faces/face_error.h"

namespace quillory::faces {

std::string FaceError::display() const {
  switch (kind) {
    case Kind::Database:
      return "database error: " + detail;
    case Kind::Detector:
      return "detector error: " + detail;
    case Kind::Embedder:
      return "embedder error: " + detail;
    case Kind::FaceVec:
      return "face_vec error: " + detail;
    case Kind::Decode:
      return "image decode failed for " + asset.to_string() + ": " + detail;
    case Kind::Alignment:
      return "alignment failed for asset " + asset.to_string() + " (degenerate landmarks)";
    case Kind::Io:
      return "io error: " + detail;
    case Kind::Stopped:
      return "face analysis stopped: " + detail;
  }
  return detail;
}

std::string face_vec_dimension_mismatch(std::size_t expected, std::size_t found) {
  return "dimension mismatch: expected " + std::to_string(expected) + ", got " + std::to_string(found);
}

}  // namespace quillory::faces
