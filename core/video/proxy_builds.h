#pragma once
// Single-flight playback-proxy builds, one per asset at a time: while a build for an asset
// runs, further requests join it and all receive its one outcome. One table lives for the
// whole process, whichever library is open.
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/video/video_proxy.h"

namespace quillory {

// The proxy's path as text, or an error text.
using ProxyOutcome = Result<std::string, std::string>;

class VideoProxyBuilds {
 public:
  VideoProxyBuilds();

  // Joins the running build for `key`, or starts one with `request` (its cancel flag replaced
  // by the build's own). The build runs to its end even when every request has gone away.
  asio::awaitable<ProxyOutcome> run(const Uuid& key, ProxyRequest request);

  // Raises the running build's cancel flag and forgets it, so the next request starts anew;
  // the requests already waiting receive the cancelled build's outcome. False when none ran.
  bool cancel(const Uuid& key);

  // Builds started so far.
  std::uint64_t builds_started() const;

  struct Table;

 private:
  std::shared_ptr<Table> table_;
};

}  // namespace quillory
