#pragma once
// The page's side of the wire for command tests: numbered calls over the page's WebSocket, the
// channel messages and events that arrive before each answer kept in order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "tests/app/shell/shell_test_support.h"

namespace quillory::testing {

class PageCalls {
 public:
  PageCalls(std::uint16_t port, const std::string& token) : socket_(port, token, page_origin(port)) {}
  ~PageCalls() { socket_.close(); }

  // The call's answer frame ({"id","ok"} or {"id","error"}).
  Json call(const std::string& command, const Json& args = Json::object()) {
    const int id = ++next_id_;
    socket_.send(json_write_compact(Json{{"id", id}, {"cmd", command}, {"args", args}}));
    Json answer;
    socket_.read_until([&](const Json& frame) {
      if (frame.contains("channel")) {
        messages.push_back(frame);
      } else if (frame.contains("event")) {
        events.push_back(frame);
      } else if (frame.contains("id") && frame["id"] == id) {
        answer = frame;
        return true;
      }
      return false;
    });
    return answer;
  }
  // Sends the call without waiting; answer() reads its answer later.
  int start(const std::string& command, const Json& args = Json::object()) {
    const int id = ++next_id_;
    socket_.send(json_write_compact(Json{{"id", id}, {"cmd", command}, {"args", args}}));
    return id;
  }
  Json answer(int id) {
    for (auto it = early_answers_.begin(); it != early_answers_.end(); ++it) {
      if ((*it)["id"] != id) continue;
      Json answer = *it;
      early_answers_.erase(it);
      return answer;
    }
    Json answer;
    socket_.read_until([&](const Json& frame) {
      if (frame.contains("channel")) messages.push_back(frame);
      if (!frame.contains("id") || frame["id"] != id) return false;
      answer = frame;
      return true;
    });
    return answer;
  }
  // Reads the frames of a started call until one of its channel messages satisfies `until`
  // (true) or its answer comes first (false; answer() then has it).
  bool wait_message(int id, const std::function<bool(const Json&)>& until) {
    bool matched = false;
    socket_.read_until([&](const Json& frame) {
      if (frame.contains("channel")) {
        messages.push_back(frame);
        matched = frame.contains("message") && until(frame["message"]);
        return matched;
      }
      if (!frame.contains("id") || frame["id"] != id) return false;
      early_answers_.push_back(frame);
      return true;
    });
    return matched;
  }
  Json ok(const std::string& command, const Json& args = Json::object()) {
    Json answer = call(command, args);
    EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer;
    return answer.value("ok", Json());
  }
  // The answer of a call that may answer raw bytes, which are read and dropped.
  Json call_dropping_bytes(const std::string& command, const Json& args = Json::object()) {
    Json answer = call(command, args);
    if (answer.contains("bytes")) (void)socket_.read();
    return answer;
  }
  // A raw-byte answer: its announcing frame, then the one binary frame that follows it.
  std::string bytes(const std::string& command, const Json& args = Json::object()) {
    Json answer = call(command, args);
    EXPECT_TRUE(answer.contains("bytes")) << command << ": " << answer;
    if (!answer.contains("bytes")) return {};
    const WsFrame frame = socket_.read();
    EXPECT_FALSE(frame.text) << command;
    EXPECT_EQ(frame.data.size(), answer["bytes"].get<std::size_t>()) << command;
    return frame.data;
  }
  std::string error(const std::string& command, const Json& args = Json::object()) {
    Json answer = call(command, args);
    EXPECT_TRUE(answer.contains("error")) << command << ": " << answer;
    return answer.contains("error") ? answer["error"].get<std::string>() : std::string();
  }

  std::vector<Json> messages;
  std::vector<Json> events;

 private:
  WsClient socket_;
  int next_id_ = 0;
  std::vector<Json> early_answers_;  // read by wait_message before answer() asked for them
};

}  // namespace quillory::testing
