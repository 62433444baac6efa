/*
 * Wraps a channel as an import event sink: the sink shares ownership of the channel and ignores
 * each send's result.
 */
#include "app/commands/import_sink.h"

#include "app/dispatch/progress_messages.h"

namespace quillory {

std::shared_ptr<const ImportEventSink> import_sink_to(std::shared_ptr<shell::Channel> channel) {
  return std::make_shared<const ImportEventSink>(
      [channel = std::move(channel)](const ImportEvent& event) { static_cast<void>(progress_send(*channel, event)); });
}

}  // namespace quillory
