/*
 * Decodes an operation line from another computer and turns away one whose stamp is too far ahead
 * of the given local time.
 */
#include "core/oplog/received_op.h"

#include "core/observability/log.h"
#include "core/oplog/hlc.h"

namespace quillory {

Result<Op, std::string> received_op_decode(std::string_view line, std::int64_t now_ms) {
  auto op = op_from_json(line);
  // A decoding error leaves here too, unchanged, so below this line the op is present and its
  // stamp was refused.
  if (!op || !hlc_too_far_ahead(op->hlc, now_ms)) return op;
  const std::string device = op->hlc.device.to_string();
  log_warn("quillory::oplog", "op log: refused an op stamped more than a day ahead of this computer's clock",
           {{"device", device}, {"wall_ms", std::to_string(op->hlc.wall_ms)}, {"now_ms", std::to_string(now_ms)}});
  return make_unexpected("the op's stamp is more than a day ahead of this computer's clock; the clock of device " +
                         device + " needs setting right");
}

}  // namespace quillory
