#include "core/decode/jpeg_error_trap.h"

namespace quillory {

void jpeg_trap_error(j_common_ptr cinfo) {
  JpegErrorTrap* trap = jpeg_trap_of(cinfo);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

}  // namespace quillory
