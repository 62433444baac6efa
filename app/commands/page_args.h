#pragma once
// The arguments of every paged listing: an optional cursor and an optional page size.
#include "app/dispatch/command_call.h"
#include "core/assets/asset_pages.h"

namespace quillory {

inline PageRequest page_request(const CommandCall& call) {
  PageRequest request;
  if (call.args.given("cursor")) request.cursor = call.args.text("cursor");
  if (call.args.given("limit")) request.limit = call.args.unsigned_integer("limit");
  return request;
}

}  // namespace quillory
