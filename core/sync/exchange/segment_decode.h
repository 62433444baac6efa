#pragma once
// The operation lines of one segment file that another computer (or this one) wrote.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/uuid.h"
#include "core/oplog/op.h"

namespace quillory {

struct DecodedSegment {
  std::vector<Op> ops;                  // in line order
  std::uint64_t undecodable_lines = 0;  // complete lines that were dropped
  // The part after the last line feed does not decode: the file is still being written (a share
  // that shows writes before they end), so the segment is not visible yet.
  bool torn = false;
};

// Blank lines are passed by. A line is dropped as undecodable when it does not decode, its stamp
// lies more than a day ahead of `now_ms`, or its stamp names another device than `folder_device`,
// the owner of the directory it was read from (logged: nobody else writes there).
DecodedSegment segment_lines_decode(std::string_view bytes, std::int64_t now_ms, const Uuid& folder_device);

}  // namespace quillory
