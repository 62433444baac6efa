#include "core/sync/exchange/segment_decode.h"

#include "core/observability/log.h"
#include "core/oplog/received_op.h"

namespace quillory {
namespace {

enum class LineOutcome { Decoded, Undecodable };

LineOutcome decode_line(std::string_view line, std::int64_t now_ms, const Uuid& folder_device,
                        std::vector<Op>& ops) {
  auto op = received_op_decode(line, now_ms);
  if (!op) return LineOutcome::Undecodable;
  if (op->hlc.device != folder_device) {
    log_warn("quillory::sync", "op log: a line stamped by another device than its folder's was dropped",
             {{"device", folder_device.to_string()}, {"stamp_device", op->hlc.device.to_string()}});
    return LineOutcome::Undecodable;
  }
  ops.push_back(std::move(*op));
  return LineOutcome::Decoded;
}

}  // namespace

DecodedSegment segment_lines_decode(std::string_view bytes, std::int64_t now_ms, const Uuid& folder_device) {
  DecodedSegment segment;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const bool terminated = end != std::string_view::npos;
    const std::string_view line = bytes.substr(0, terminated ? end : bytes.size());
    bytes.remove_prefix(terminated ? end + 1 : bytes.size());
    if (line.empty()) continue;
    if (decode_line(line, now_ms, folder_device, segment.ops) == LineOutcome::Decoded) continue;
    // An unterminated tail that is a whole line all the same (a writer that leaves out the last
    // line feed) counts as a line; only one that is no operation at all is a write in progress.
    if (!terminated && !op_from_json(line)) {
      segment.torn = true;
    } else {
      ++segment.undecodable_lines;
    }
  }
  return segment;
}

}  // namespace quillory
