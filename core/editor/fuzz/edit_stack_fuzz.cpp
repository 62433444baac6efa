// Any text either fails to read or reads to a stack whose canonical text reads back to the same
// stack and the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/editor/edit_stack_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto stack = quillory::edit_stack_from_json(text);
  if (!stack) return 0;
  const std::string canonical = quillory::edit_stack_write_json(*stack);
  auto again = quillory::edit_stack_from_json(canonical);
  if (!again || quillory::edit_stack_write_json(*again) != canonical) std::abort();
  return 0;
}
