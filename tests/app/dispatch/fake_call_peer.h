/*
 * Keeps answers and channel messages in memory, where a test can read them after a command has
 * run. fake_call joins a command name, its arguments and a FakeCallPeer into the InvokedCall that
 * the dispatcher takes. The three kinds of answer all go through record, which wakes a test
 * blocked in wait_answer. Peer and channel each guard their data with a mutex of their own,
 * because a task may write while the test reads.
 */
#pragma once
// A page that records what the dispatcher answers and sends, for tests of commands.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/invoked_call.h"

namespace quillory::testing {

class FakeChannel final : public shell::Channel {
 public:
  bool send(const Json& message) override {
    std::lock_guard guard(mutex_);
    // After close a message is dropped and the sender gets false, which lets tests play a page
    // that has gone away.
    if (closed_) return false;
    messages_.push_back(message);
    return true;
  }
  void close() {
    std::lock_guard guard(mutex_);
    closed_ = true;
  }
  // Returns a copy, so the caller can go through it without the lock while more messages arrive.
  std::vector<Json> messages() const {
    std::lock_guard guard(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<Json> messages_;
};

// One answer as the page would receive it.
struct FakeAnswer {
  enum class Kind { Json, Bytes, Error } kind;
  std::string json_text;            // Json
  std::vector<std::uint8_t> bytes;  // Bytes
  Json error;                       // Error
};

class FakeCallPeer final : public shell::CallPeer {
 public:
  shell::WindowLabel window() const override { return shell::WindowLabel::Main; }
  std::shared_ptr<shell::PageLink> page() const override { return nullptr; }

  std::shared_ptr<shell::Channel> channel(std::int64_t channel_id) override {
    std::lock_guard guard(mutex_);
    // The first request for an id creates its channel, and later ones get the same object.
    auto& channel = channels_[channel_id];
    if (!channel) channel = std::make_shared<FakeChannel>();
    return channel;
  }
  void answer_json(std::string json_text) override {
    record({FakeAnswer::Kind::Json, std::move(json_text), {}, {}});
  }
  void answer_bytes(std::vector<std::uint8_t> bytes) override {
    record({FakeAnswer::Kind::Bytes, {}, std::move(bytes), {}});
  }
  void answer_error(const Json& error) override { record({FakeAnswer::Kind::Error, {}, {}, error}); }

  std::vector<FakeAnswer> answers() const {
    std::lock_guard guard(mutex_);
    return answers_;
  }
  // The first answer, waiting up to the limit for one to arrive from a task.
  std::optional<FakeAnswer> wait_answer(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so an answer that came earlier is returned at once.
    if (!answered_.wait_for(lock, limit, [this] { return !answers_.empty(); })) return std::nullopt;
    return answers_.front();
  }
  // Unlike channel, this never creates one: null means that the id was not asked for.
  std::shared_ptr<FakeChannel> opened(std::int64_t channel_id) const {
    std::lock_guard guard(mutex_);
    auto it = channels_.find(channel_id);
    return it == channels_.end() ? nullptr : it->second;
  }

 private:
  void record(FakeAnswer answer) {
    {
      std::lock_guard guard(mutex_);
      answers_.push_back(std::move(answer));
    }
    answered_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  std::vector<FakeAnswer> answers_;
  std::map<std::int64_t, std::shared_ptr<FakeChannel>> channels_;
};

inline shell::InvokedCall fake_call(std::string command, Json args, std::shared_ptr<FakeCallPeer> peer,
                                    bool binary_body = false) {
  return shell::InvokedCall{std::move(command), std::move(args), binary_body, std::move(peer)};
}

}  // namespace quillory::testing
