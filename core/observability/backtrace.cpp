/*
 * Captures the calling thread's stack as raw addresses, has the C library name them, and shortens
 * each name to a demangled function and offset.
 */
#include "core/observability/backtrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace quillory {
namespace {

constexpr int kMaxFrames = 64;

// Both backtrace_symbols and __cxa_demangle return malloc memory, which needs free rather than
// delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// backtrace_symbols gives "binary(mangled+0x2c) [0x...]"; the short form keeps the demangled
// function and its offset, or the whole text when the frame has no symbol name.
std::string frame_text(std::string_view symbol) {
  const auto open = symbol.find('(');
  const auto plus = symbol.find('+', open == std::string_view::npos ? 0 : open);
  const auto close = symbol.find(')', plus == std::string_view::npos ? 0 : plus);
  // The last condition catches "binary(+0x2c)", a frame with an offset but no name.
  if (open == std::string_view::npos || plus == std::string_view::npos ||
      close == std::string_view::npos || plus == open + 1) {
    return std::string(symbol);
  }
  const std::string mangled(symbol.substr(open + 1, plus - open - 1));
  int status = 0;
  // A plain C name such as "main" fails to demangle and is then shown as it stands.
  std::unique_ptr<char, FreeDeleter> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status));
  std::string text = status == 0 && demangled ? std::string(demangled.get()) : mangled;
  text += ' ';
  text += symbol.substr(plus + 1, close - plus - 1);
  return text;
}

}  // namespace

// Inlining would remove the frame that the 1 in `first` counts.
__attribute__((noinline)) std::string backtrace_short(int skip) {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  // One allocation holds the array and its strings, so a single free is enough.
  std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(frames, count));
  std::string text;
  const int first = 1 + skip;  // this function's own frame
  for (int i = first; i < count; ++i) {
    if (!text.empty()) text += '\n';
    text += "  " + std::to_string(i - first) + ": ";
    text += symbols ? frame_text(symbols.get()[i]) : "<no symbol>";
  }
  return text;
}

}  // namespace quillory
