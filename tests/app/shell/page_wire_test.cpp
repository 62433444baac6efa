// The page's socket: calls in, answers, channel messages, raw bytes and events out, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/compute/task.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/captured_log.h"

namespace quillory::testing {
namespace {

using shell::InvokedCall;

bool has_id(const Json& frame, int id) { return frame.contains("id") && frame["id"] == id; }

// The id a test frame carries, read from its start.
Json unreadable_id_of(const std::string& frame) {
  const std::size_t start = frame.find(':') + 1;
  return Json::parse(frame.substr(start, frame.find(',') - start));
}

// Stands in for the command dispatcher: a few commands that exercise what the wire carries.
bool fake_dispatch(InvokedCall call) {
  if (call.command == "echo") {
    call.peer->answer_json(json_write_compact(call.args));
  } else if (call.command == "window") {
    call.peer->answer_json(json_write_compact(Json(call.peer->window() == shell::WindowLabel::Main ? "main" : "splash")));
  } else if (call.command == "progress") {
    {
      auto channel = call.peer->channel(call.args["onEvent"]["channel"].get<std::int64_t>());
      for (int i = 0; i < 3; ++i) channel->send(Json{{"step", i}});
    }
    call.peer->answer_json("\"done\"");
  } else if (call.command == "progress_async") {
    // Answers from a runtime task, as the asynchronous commands do.
    auto channel = call.peer->channel(call.args["onEvent"]["channel"].get<std::int64_t>());
    (void)spawn([](std::shared_ptr<shell::Channel> ch, std::shared_ptr<shell::CallPeer> peer) -> asio::awaitable<void> {
      for (int i = 0; i < 50; ++i) ch->send(Json(i));
      ch.reset();
      peer->answer_json("true");
      co_return;
    }(std::move(channel), call.peer));
  } else if (call.command == "bytes") {
    call.peer->answer_bytes({0, 1, 2, 255});
  } else if (call.command == "fails") {
    call.peer->answer_error(Json("it failed"));
  } else if (call.command == "forgets") {
    // Drops the call without answering it.
  } else {
    return false;
  }
  return true;
}

class PageWireTest : public ::testing::Test {
 protected:
  ServerFixture fixture{&fake_dispatch};
  WsClient page{fixture.port(), fixture.main_token(), page_origin(fixture.port())};
};

TEST_F(PageWireTest, CallsAreAnsweredWithTheirValueOrError) {
  page.send(R"({"id":1,"cmd":"echo","args":{"fileId":7}})");
  page.send(R"({"id":2,"cmd":"fails","args":{}})");
  page.send(R"({"id":3,"cmd":"nope","args":{}})");
  page.send(R"({"id":4,"cmd":"forgets"})");
  page.send(R"({"id":5,"cmd":"echo","args":[1]})");
  page.send(R"({"id":6,"args":{}})");
  page.send(R"({"id":7,"cmd":"window"})");
  // Answers of different calls may pass each other (refusals are answered at once); each
  // call gets exactly its own.
  std::map<int, Json> answers;
  page.read_until([&](const Json& f) {
    EXPECT_TRUE(answers.emplace(f["id"].get<int>(), f).second) << "answered twice: " << f;
    return answers.size() == 7;
  });
  EXPECT_EQ(answers[1], Json::parse(R"({"id":1,"ok":{"fileId":7}})"));
  EXPECT_EQ(answers[2], Json::parse(R"({"id":2,"error":"it failed"})"));
  EXPECT_EQ(answers[3], Json::parse(R"({"id":3,"error":"command nope not found"})"));
  EXPECT_EQ(answers[4], Json::parse(R"({"id":4,"error":"the program ended the call without an answer"})"));
  EXPECT_EQ(answers[5], Json::parse(R"({"id":5,"error":"the arguments of echo are not an object"})"));
  EXPECT_EQ(answers[6], Json::parse(R"({"id":6,"error":"a call needs a command name"})"));
  EXPECT_EQ(answers[7], Json::parse(R"({"id":7,"ok":"main"})"));
}

TEST_F(PageWireTest, CallsTheReaderRefusesAreAnsweredWhenTheirIdCanBeRead) {
  const std::string deep = std::string(80'000, '[') + std::string(80'000, ']');
  const std::pair<std::string, std::string> refused[] = {
      {R"({"id":1,"cmd":"echo","args":{"a":1,"a":2}})", "the call cannot be read: duplicate field `a`"},
      {R"({"id":2,"cmd":"echo","args":{"s":"\ud800"}})", "the call cannot be read: "},
      {R"({"id":3,"cmd":"echo","args":{}} trailing)", "the call cannot be read: "},
      {R"({"id":4,"cmd":"echo","args":{"x":)" + deep + "}}",
       "the call cannot be read: the value nests deeper than 512 levels"},
      {R"({"id":5.5,"cmd":"echo","args":{}})", "a call id must be an integer from -9007199254740991 to 9007199254740991"},
      {R"({"id":6,"id":6,"cmd":"echo","args":{}})", "the call cannot be read: duplicate field `id`"},
  };
  for (const auto& [frame, error] : refused) page.send(frame);
  // Each id of a frame that gives two is answered; a deep event payload gets no answer and does
  // not end the connection.
  page.send(R"({"id":7,"cmd":"echo","id":9,"args":{}})");
  page.send(R"({"event":"deep","payload":)" + deep + "}");
  page.send(R"({"id":8,"cmd":"echo","args":{}})");
  std::map<double, Json> answers;
  page.read_until([&](const Json& f) {
    EXPECT_TRUE(f.contains("id")) << f;
    answers.emplace(f["id"].get<double>(), f);
    return answers.size() == std::size(refused) + 3;
  });
  for (const double id : {7, 9}) EXPECT_EQ(answers[id]["error"], "the call cannot be read: duplicate field `id`") << id;
  for (const auto& [frame, error] : refused) {
    const Json id = unreadable_id_of(frame);
    SCOPED_TRACE(frame.substr(0, 40));
    ASSERT_EQ(answers.count(id.get<double>()), 1u);
    EXPECT_EQ(answers[id.get<double>()]["error"].get<std::string>().substr(0, error.size()), error);
  }
  EXPECT_EQ(answers[8]["ok"], Json::object());
}

// Ids are echoed exactly; one the page's numbers cannot hold exactly is refused with itself.
TEST_F(PageWireTest, IdsComeBackAsTheyWereSent) {
  page.send(R"({"id":18446744073709551615,"cmd":"echo","args":{}})");
  EXPECT_EQ(page.read().data,
            R"({"id":18446744073709551615,"error":"a call id must be an integer from -9007199254740991 to 9007199254740991"})");
  page.send(R"({"id":-9007199254740992,"cmd":"echo","args":{}})");
  EXPECT_EQ(Json::parse(page.read().data)["id"].dump(), "-9007199254740992");
  for (const char* id : {"9007199254740991", "-9007199254740991", "0"}) {
    page.send(std::string(R"({"id":)") + id + R"(,"cmd":"echo","args":{}})");
    EXPECT_EQ(page.read().data, std::string(R"({"id":)") + id + R"(,"ok":{}})");
  }
}

TEST_F(PageWireTest, ChannelMessagesAndTheirEndComeBeforeTheAnswer) {
  for (const char* command : {"progress", "progress_async"}) {
    page.send(std::string(R"({"id":9,"cmd":")") + command + R"(","args":{"onEvent":{"channel":4}}})");
    const std::vector<Json> frames = page.read_until([](const Json& f) { return has_id(f, 9); });
    ASSERT_GE(frames.size(), 2u) << command;
    const std::size_t messages = frames.size() - 2;
    for (std::size_t i = 0; i < messages; ++i) {
      EXPECT_EQ(frames[i]["channel"], 4);
      EXPECT_EQ(frames[i]["index"], i) << command;
    }
    EXPECT_EQ(frames[messages], (Json{{"channel", 4}, {"end", messages}})) << command;
    EXPECT_TRUE(frames.back().contains("ok")) << command;
  }
}

TEST_F(PageWireTest, RawBytesFollowTheirAnnouncementAsOneBinaryFrame) {
  page.send(R"({"id":3,"cmd":"bytes"})");
  const WsFrame announcement = page.read();
  ASSERT_TRUE(announcement.text);
  EXPECT_EQ(Json::parse(announcement.data), Json::parse(R"({"id":3,"bytes":4})"));
  const WsFrame bytes = page.read();
  EXPECT_FALSE(bytes.text);
  EXPECT_EQ(bytes.data, std::string("\x00\x01\x02\xff", 4));
}

TEST_F(PageWireTest, ShellOperationsFollowTheWindowsCapabilities) {
  WsClient splash{fixture.port(), fixture.splash_token(), page_origin(fixture.port())};
  splash.send(R"({"id":1,"cmd":"app:version"})");
  splash.send(R"({"id":2,"cmd":"app:name"})");
  splash.send(R"({"id":3,"cmd":"window"})");
  const std::vector<Json> frames = splash.read_until([](const Json& f) { return has_id(f, 3); });
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], Json::parse(R"({"id":1,"ok":"2026.12.0"})"));
  EXPECT_EQ(frames[1], Json::parse(R"({"id":2,"error":"app:name is not allowed on the splash window"})"));
  EXPECT_EQ(frames[2]["ok"], "splash");
  page.send(R"({"id":1,"cmd":"app:name"})");
  EXPECT_EQ(page.read_until([](const Json& f) { return has_id(f, 1); }).back()["ok"], "Quillory");
}

TEST_F(PageWireTest, EventsReachMainPagesOnly) {
  WsClient splash{fixture.port(), fixture.splash_token(), page_origin(fixture.port())};
  // The server lists a page for broadcasts once its handshake is written, a moment after the
  // page sees it: an answered call shows the main page is listed.
  page.send(R"({"id":9,"cmd":"echo","args":{}})");
  page.read_until([](const Json& f) { return has_id(f, 9); });
  fixture.server->broadcast_event("performance-changed", Json{{"mode", "light"}});
  // A broadcast is queued on each main page's socket in its own time: wait for it before the
  // pages' own events, which are not ordered against it.
  const std::vector<Json> broadcast =
      page.read_until([](const Json& f) { return f.value("event", "") == "performance-changed"; });
  EXPECT_EQ(broadcast.back(), Json::parse(R"({"event":"performance-changed","payload":{"mode":"light"}})"));
  // A page's own emit goes to the main pages; the splash page may not emit.
  splash.send(R"({"event":"from-splash","payload":1})");
  page.send(R"({"event":"from-main","payload":2})");
  const std::vector<Json> frames = page.read_until([](const Json& f) { return f.value("event", "") == "from-main"; });
  for (const Json& frame : frames) EXPECT_NE(frame["event"], "from-splash");
  splash.send(R"({"id":1,"cmd":"echo","args":{}})");
  EXPECT_EQ(splash.read_until([](const Json& f) { return has_id(f, 1); }).size(), 1u) << "no event reached splash";
}

// A job that holds a lock while it reports must never wait for a page that does not read.
TEST(PageSocketSend, NeverBlocksTheSenderAndStopsWhenThePageIsGone) {
  std::shared_ptr<shell::Channel> channel;
  std::mutex channel_ready;
  std::condition_variable ready;
  ServerFixture fixture{[&](InvokedCall call) {
    std::lock_guard lock(channel_ready);
    channel = call.peer->channel(1);
    ready.notify_all();
    return true;
  }};
  auto page = std::make_unique<WsClient>(fixture.port(), fixture.main_token(), page_origin(fixture.port()));
  page->send(R"({"id":1,"cmd":"job","args":{"onEvent":{"channel":1}}})");
  {
    std::unique_lock lock(channel_ready);
    ready.wait(lock, [&] { return channel != nullptr; });
  }
  std::mutex job_lock;
  {
    std::lock_guard held(job_lock);
    // Far more than the socket buffers hold while the page reads nothing.
    const Json message(std::string(4096, 'x'));
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(channel->send(message));
  }
  page.reset();
  bool refused = false;
  for (int i = 0; i < 10000 && !refused; ++i) {
    refused = !channel->send(Json(i));
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(refused) << "a page that went away still accepts messages";
  channel.reset();
}

// A page that stops reading must not make the program's memory grow without bound.
TEST(PageSocketSend, APageThatDoesNotReadIsClosedOnceItsQueueIsFull) {
  CapturedLog::instance().take();
  std::shared_ptr<shell::Channel> channel;
  std::mutex channel_ready;
  std::condition_variable ready;
  ServerFixture fixture{[&](InvokedCall call) {
    if (call.command == "echo") {
      call.peer->answer_json("true");
      return true;
    }
    std::lock_guard lock(channel_ready);
    channel = call.peer->channel(1);
    ready.notify_all();
    return true;
  }};
  WsClient stalled{fixture.port(), fixture.main_token(), page_origin(fixture.port())};
  stalled.send(R"({"id":1,"cmd":"job","args":{"onEvent":{"channel":1}}})");
  {
    std::unique_lock lock(channel_ready);
    ready.wait(lock, [&] { return channel != nullptr; });
  }
  const Json mebibyte(std::string(1024 * 1024, 'x'));
  int accepted = 0;
  while (accepted < 1024 && channel->send(mebibyte)) ++accepted;
  EXPECT_GE(accepted, 128);
  EXPECT_LT(accepted, 1024) << "a page that reads nothing is sent without bound";
  EXPECT_FALSE(channel->send(Json(1)));
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(),
                               "closed the socket of a page that does not read what the program sends"),
            1u);
  // Its connection ends after what was on its way; other pages go on.
  EXPECT_THROW(for (;;) stalled.read(), boost::system::system_error);
  WsClient other{fixture.port(), fixture.main_token(), page_origin(fixture.port())};
  other.send(R"({"id":2,"cmd":"echo","args":{}})");
  EXPECT_EQ(other.read().data, R"({"id":2,"ok":true})");
  channel.reset();
}


// Calls whose dispatch needs no main thread are handed over on the socket's own thread, unless
// calls of the page still wait for the main thread: then they follow those, in page order.
TEST(PageSocketDispatch, MainThreadFreeCallsSkipItButNeverOvertakeCallsWaitingThere) {
  std::mutex mutex;
  std::condition_variable released_signal;
  bool released = false;
  std::thread::id main_id;
  std::atomic<int> dispatched{0};
  auto dispatch = [&](InvokedCall call) {
    ++dispatched;
    if (call.command == "held") {
      std::unique_lock lock(mutex);
      released_signal.wait(lock, [&] { return released; });
      call.peer->answer_json("\"held\"");
    } else if (call.command == "where") {
      call.peer->answer_json(std::this_thread::get_id() == main_id ? "\"main\"" : "\"socket\"");
    } else {
      return false;
    }
    return true;
  };
  ServerFixture fixture{dispatch, nullptr, nullptr, [](std::string_view command) { return command == "where"; }};
  fixture.main_thread.post([&] { main_id = std::this_thread::get_id(); });
  fixture.main_thread.drain();
  WsClient page{fixture.port(), fixture.main_token(), page_origin(fixture.port())};

  page.send(R"({"id":1,"cmd":"where"})");
  EXPECT_EQ(page.read().data, R"({"id":1,"ok":"socket"})");

  page.send(R"({"id":2,"cmd":"held"})");
  page.send(R"({"id":3,"cmd":"where"})");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dispatched.load(), 2) << "a later call was dispatched before the call held on the main thread";
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  released_signal.notify_all();
  EXPECT_EQ(page.read().data, R"({"id":2,"ok":"held"})");
  EXPECT_EQ(page.read().data, R"({"id":3,"ok":"main"})");
}

}  // namespace
}  // namespace quillory::testing
