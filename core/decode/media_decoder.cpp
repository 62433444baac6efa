#include "core/decode/media_decoder.h"

namespace quillory {

std::string DecodeError::text() const {
  switch (kind) {
    case Kind::Unavailable:
      return "decoder unavailable: " + detail;
    case Kind::Failed:
    case Kind::Codec:
      return "decode failed: " + detail;
    case Kind::Io:
      return "io error during decode: " + detail;
  }
  return detail;
}

}  // namespace quillory
