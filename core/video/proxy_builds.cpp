#include "core/video/proxy_builds.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/base/path_text.h"
#include "core/compute/oneshot.h"
#include "core/compute/task.h"

namespace quillory {

namespace {

// One outcome for any number of readers. A writer that goes away without publishing closes
// every reader's channel.
class OutcomeBroadcast {
 public:
  OneshotReceiver<ProxyOutcome> subscribe() {
    auto [sender, receiver] = oneshot_channel<ProxyOutcome>();
    std::lock_guard lock(mutex_);
    senders_.push_back(std::move(sender));
    return std::move(receiver);
  }

  void publish(const ProxyOutcome& outcome) {
    std::vector<OneshotSender<ProxyOutcome>> senders;
    {
      std::lock_guard lock(mutex_);
      senders.swap(senders_);
    }
    for (auto& sender : senders) sender.send(outcome);
  }

 private:
  std::mutex mutex_;
  std::vector<OneshotSender<ProxyOutcome>> senders_;
};

struct Entry {
  RunCancelFlag cancel;
  std::shared_ptr<OutcomeBroadcast> outcome;
  std::uint64_t build_number = 0;
};

}  // namespace

struct VideoProxyBuilds::Table {
  std::mutex mutex;
  std::map<Uuid, Entry> entries;  // guarded by mutex
  std::atomic<std::uint64_t> build_counter{0};
};

namespace {

ProxyOutcome outcome_of(TaskResult<Result<std::filesystem::path, std::string>> built) {
  if (!built) return make_unexpected("playback proxy task panicked: " + built.error().message);
  if (!*built) return make_unexpected(std::move(built->error()));
  const std::filesystem::path& path = **built;
  if (!utf8_valid(path.native())) return make_unexpected("proxy path is not valid UTF-8: " + path_text(path));
  return path.native();
}

// The leader of one build: builds on the blocking pool, forgets its entry (unless a cancel or
// a newer build replaced it), then publishes.
asio::awaitable<void> lead_build(std::shared_ptr<VideoProxyBuilds::Table> table,
                                 std::shared_ptr<OutcomeBroadcast> outcome, ProxyRequest request, Uuid key,
                                 std::uint64_t build_number) {
  auto build = [request] { return video_proxy_build(request); };
  ProxyOutcome result = outcome_of(co_await run_blocking(std::move(build)));
  {
    std::lock_guard lock(table->mutex);
    auto found = table->entries.find(key);
    if (found != table->entries.end() && found->second.build_number == build_number) table->entries.erase(found);
  }
  outcome->publish(result);
}

}  // namespace

VideoProxyBuilds::VideoProxyBuilds() : table_(std::make_shared<Table>()) {}

asio::awaitable<ProxyOutcome> VideoProxyBuilds::run(const Uuid& key, ProxyRequest request) {
  std::optional<OneshotReceiver<ProxyOutcome>> reader;
  {
    std::lock_guard lock(table_->mutex);
    auto found = table_->entries.find(key);
    if (found != table_->entries.end()) {
      reader.emplace(found->second.outcome->subscribe());
    } else {
      Entry entry{std::make_shared<std::atomic<bool>>(false), std::make_shared<OutcomeBroadcast>(),
                  table_->build_counter.fetch_add(1)};
      reader.emplace(entry.outcome->subscribe());
      request.cancel = entry.cancel;
      spawn(lead_build(table_, entry.outcome, std::move(request), key, entry.build_number));
      table_->entries.emplace(key, std::move(entry));
    }
  }
  Result<ProxyOutcome, ChannelClosed> received = co_await reader->receive();
  if (!received) co_return make_unexpected("the playback proxy build for asset " + key.to_string() + " stopped");
  co_return std::move(*received);
}

bool VideoProxyBuilds::cancel(const Uuid& key) {
  std::lock_guard lock(table_->mutex);
  auto found = table_->entries.find(key);
  if (found == table_->entries.end()) return false;
  found->second.cancel->store(true, std::memory_order_release);
  table_->entries.erase(found);
  return true;
}

std::uint64_t VideoProxyBuilds::builds_started() const { return table_->build_counter.load(); }

}  // namespace quillory
