#pragma once
// Operation lines read from other computers' files. They decode like any line, and a line whose
// stamp lies more than a day ahead of this computer's clock is refused as undecodable: its
// device's clock is wrong, and taking the stamp in would let it win every comparison.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/oplog/op.h"

namespace quillory {

// The error names the first problem; a stamp too far ahead is also logged as a warning that
// names the device, so that its clock can be put right.
Result<Op, std::string> received_op_decode(std::string_view line, std::int64_t now_ms);

}  // namespace quillory
