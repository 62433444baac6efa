#pragma once
// libjpeg reports fatal errors through error_exit, which must not return: the trap jumps back to
// the caller's setjmp, where only plain C state lives, and the failure becomes a value. Shared by
// the decoder and the editor's encoder.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <csetjmp>

namespace quillory {

struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

inline JpegErrorTrap* jpeg_trap_of(j_common_ptr cinfo) { return reinterpret_cast<JpegErrorTrap*>(cinfo->err); }

[[noreturn]] void jpeg_trap_error(j_common_ptr cinfo);

}  // namespace quillory
