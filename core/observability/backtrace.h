#pragma once
// The calling thread's stack as text, one frame a line ("  3: quillory::panic(...) +0x2c"),
// innermost first, without the frames of the capture itself.
#include <string>

namespace quillory {

// `skip` leaves out that many frames of the caller's own (the panic machinery).
std::string backtrace_short(int skip = 0);

}  // namespace quillory
