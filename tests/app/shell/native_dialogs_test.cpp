// The dialog operations and the clipboard through the program's server, with the headless
// implementations and with a recording stand-in for the native dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "app/shell/clipboard.h"
#include "app/shell/native_dialogs.h"
#include "app/shell/page_path_dialogs.h"
#include "tests/app/shell/shell_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {
namespace {

using shell::FileDialogOptions;
using shell::MessageOptions;
using shell::WindowLabel;

bool no_commands(shell::InvokedCall) { return false; }

// Answers every dialog with what the test set, and records what it was asked and on which thread.
class RecordingDialogs final : public shell::NativeDialogs {
 public:
  void open(const shell::DialogParent& parent, const FileDialogOptions& options, shell::OpenDone done) override {
    record(parent.window, options);
    done(open_answer);
  }
  void save(const shell::DialogParent& parent, const FileDialogOptions& options, shell::SaveDone done) override {
    record(parent.window, options);
    done(save_answer);
  }
  void message(WindowLabel parent, const MessageOptions& options, UniqueFunction<void()> done) override {
    asked_parent = parent;
    asked_message = options;
    thread = std::this_thread::get_id();
    done();
  }
  void confirm(WindowLabel, const MessageOptions&, UniqueFunction<void(bool)> done) override { done(true); }

  std::optional<std::vector<std::string>> open_answer;
  std::optional<std::string> save_answer;
  std::optional<WindowLabel> asked_parent;
  FileDialogOptions asked_file;
  MessageOptions asked_message;
  std::thread::id thread;

 private:
  void record(WindowLabel parent, const FileDialogOptions& options) {
    asked_parent = parent;
    asked_file = options;
    thread = std::this_thread::get_id();
  }
};

class DialogOperationsTest : public ::testing::Test {
 protected:
  ~DialogOperationsTest() override { shell::native_dialogs_install(std::make_unique<shell::HeadlessNativeDialogs>()); }

  // Sends one call on a page's socket; returns its id.
  int send(WsClient& page, const std::string& cmd, const Json& args) {
    page.send(json_write_compact(Json{{"id", ++last_id_}, {"cmd", cmd}, {"args", args}}));
    return last_id_;
  }

  // One call on a page's socket, and the frame that answers it.
  Json call(WsClient& page, const std::string& cmd, const Json& args) {
    const int id = send(page, cmd, args);
    std::vector<Json> frames = page.read_until([&](const Json& f) { return f.value("id", -1) == id; });
    Json answer = frames.back();
    answer.erase("id");
    return answer;
  }

  std::thread::id main_thread_id() {
    std::promise<std::thread::id> id;
    fixture.main_thread.post([&id] { id.set_value(std::this_thread::get_id()); });
    return id.get_future().get();
  }

  ServerFixture fixture{&no_commands};
  WsClient main_page{fixture.port(), fixture.main_token(), page_origin(fixture.port())};

 private:
  int last_id_ = 0;
};

TEST_F(DialogOperationsTest, HeadlessFileDialogsAreShownAndAnsweredByTheAskingPage) {
  shell::native_dialogs_install(std::make_unique<shell::HeadlessNativeDialogs>());
  TempDir dir;
  const std::string photo = (dir / "IMG_1.JPG").string();
  std::ofstream(photo) << "x";
  WsClient other_page{fixture.port(), fixture.main_token(), page_origin(fixture.port())};

  const Json filters = Json::parse(R"([{"name":"Images","extensions":["jpg"]}])");
  const int open_id = send(main_page, "dialog:open", {{"multiple", true}, {"title", "Import"}, {"filters", filters}});
  // The call waits for the page's answer: an answer now would be a dialog never shown.
  Json shown = main_page.read_until([&](const Json& f) {
    return f.value("event", "") == "path-dialog:show" || f.value("id", -1) == open_id;
  }).back();
  ASSERT_EQ(shown.value("event", ""), "path-dialog:show") << shown;
  const Json request = shown["payload"]["request"];
  shown["payload"].erase("request");
  EXPECT_EQ(shown["payload"], Json::parse(R"({"kind":"open","title":"Import","defaultPath":null,"directory":false,
                                             "multiple":true,"filters":[{"name":"Images","extensions":["jpg"]}]})"));

  // Only the page that asked may answer, and what it types is checked before the dialog closes.
  EXPECT_EQ(call(other_page, "dialog:answer", {{"request", request}, {"paths", {photo}}}),
            Json({{"error", "This dialog is no longer open."}}));
  EXPECT_EQ(call(main_page, "dialog:answer", {{"request", request}, {"paths", {"IMG_1.JPG"}}}),
            Json({{"error", "\"IMG_1.JPG\" is not a full path: type it from the top, starting with /."}}));
  const int answer_id = send(main_page, "dialog:answer", {{"request", request}, {"paths", {photo}}});
  std::map<int, Json> answers;
  main_page.read_until([&](const Json& f) {
    if (f.contains("id")) answers[f["id"].get<int>()] = f.value("ok", Json("not ok"));
    return answers.size() == 2;
  });
  EXPECT_EQ(answers[answer_id], Json());
  EXPECT_EQ(answers[open_id], Json::array({photo}));
  EXPECT_EQ(call(main_page, "dialog:answer", {{"request", request}, {"paths", {photo}}}),
            Json({{"error", "This dialog is no longer open."}}));

  // A cancelled save answers as the native one does.
  const int save_id = send(main_page, "dialog:save", {{"defaultPath", "/tmp/a.png"}});
  shown = main_page.read_until([](const Json& f) { return f.value("event", "") == "path-dialog:show"; }).back();
  EXPECT_EQ(shown["payload"]["kind"], "save");
  send(main_page, "dialog:answer", {{"request", shown["payload"]["request"]}, {"paths", nullptr}});
  EXPECT_EQ(main_page.read_until([&](const Json& f) { return f.value("id", -1) == save_id; }).back()["ok"], Json());

  EXPECT_EQ(call(main_page, "dialog:message", {{"message", "Done"}, {"kind", "warning"}}),
            Json::parse(R"({"ok":null})"));
  std::promise<bool> confirmed;
  shell::native_dialogs().confirm(WindowLabel::Main, MessageOptions{"Delete?", std::nullopt, shell::MessageKind::Info},
                                  [&](bool ok) { confirmed.set_value(ok); });
  EXPECT_FALSE(confirmed.get_future().get());
}

// A page stand-in that records what it is sent and holds its watchers until the test ends it.
class FakePage final : public shell::PageLink {
 public:
  bool send_event(std::string_view event, const Json& payload) override {
    if (gone) return false;
    shown.push_back(Json{{"event", event}, {"payload", payload}});
    return true;
  }
  void on_gone(UniqueFunction<void()> watcher) override { watchers.push_back(std::move(watcher)); }
  void end() {
    gone = true;
    for (UniqueFunction<void()>& watcher : watchers) watcher();
  }

  bool gone = false;
  std::vector<Json> shown;
  std::vector<UniqueFunction<void()>> watchers;
};

TEST(PagePathDialogsTest, NothingWaitsOnAPageThatGoesOrAsksAgain) {
  shell::PagePathDialogs dialogs;
  auto page = std::make_shared<FakePage>();
  std::vector<std::optional<std::vector<std::string>>> answers;
  auto record = [&answers](std::optional<std::vector<std::string>> paths) { answers.push_back(std::move(paths)); };

  dialogs.ask(page, shell::PathDialogKind::Open, FileDialogOptions{}, record);
  dialogs.ask(page, shell::PathDialogKind::Open, FileDialogOptions{}, record);
  ASSERT_EQ(answers.size(), 1U);  // the first dialog was cancelled by the second
  EXPECT_FALSE(answers[0].has_value());
  const std::int64_t second = page->shown.back()["payload"]["request"].get<std::int64_t>();

  page->end();
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_FALSE(answers[1].has_value());
  EXPECT_FALSE(dialogs.answer(page.get(), second, std::nullopt));

  // A page already gone is never left waiting for.
  dialogs.ask(page, shell::PathDialogKind::Save, FileDialogOptions{}, record);
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_FALSE(answers[2].has_value());
}

TEST_F(DialogOperationsTest, ChosenPathsComeBackInTheShapeAsked) {
  auto owned = std::make_unique<RecordingDialogs>();
  RecordingDialogs& dialogs = *owned;
  shell::native_dialogs_install(std::move(owned));

  dialogs.open_answer = std::vector<std::string>{"/photos/2024"};
  EXPECT_EQ(call(main_page, "dialog:open", {{"directory", true}, {"multiple", false}}),
            Json::parse(R"({"ok":"/photos/2024"})"));
  EXPECT_TRUE(dialogs.asked_file.directory);
  EXPECT_FALSE(dialogs.asked_file.multiple);
  EXPECT_EQ(dialogs.asked_parent, WindowLabel::Main);
  // Dialogs are GTK work: they run on the main thread, never on the socket's.
  EXPECT_EQ(dialogs.thread, main_thread_id());

  dialogs.open_answer = std::vector<std::string>{"/a.jpg", "/b.heic"};
  const Json filters = Json::parse(R"([{"name":"Images","extensions":["jpg","heic"]}])");
  EXPECT_EQ(call(main_page, "dialog:open",
                 {{"multiple", true}, {"title", "Import"}, {"defaultPath", "/photos"}, {"filters", filters}}),
            Json::parse(R"({"ok":["/a.jpg","/b.heic"]})"));
  EXPECT_EQ(dialogs.asked_file.title, "Import");
  EXPECT_EQ(dialogs.asked_file.default_path, "/photos");
  ASSERT_EQ(dialogs.asked_file.filters.size(), 1U);
  EXPECT_EQ(dialogs.asked_file.filters[0].name, "Images");
  EXPECT_EQ(dialogs.asked_file.filters[0].extensions, (std::vector<std::string>{"jpg", "heic"}));

  // A multiple choice is always a list, even of one.
  dialogs.open_answer = std::vector<std::string>{"/a.jpg"};
  EXPECT_EQ(call(main_page, "dialog:open", {{"multiple", true}}), Json::parse(R"({"ok":["/a.jpg"]})"));

  dialogs.save_answer = "/exports/copy.png";
  EXPECT_EQ(call(main_page, "dialog:save", {{"title", nullptr}}), Json::parse(R"({"ok":"/exports/copy.png"})"));
  EXPECT_FALSE(dialogs.asked_file.title.has_value());

  EXPECT_EQ(call(main_page, "dialog:message", {{"message", "Failed"}, {"title", "Export"}, {"kind", "error"}}),
            Json::parse(R"({"ok":null})"));
  EXPECT_EQ(dialogs.asked_message.message, "Failed");
  EXPECT_EQ(dialogs.asked_message.title, "Export");
  EXPECT_EQ(dialogs.asked_message.kind, shell::MessageKind::Error);
}

TEST_F(DialogOperationsTest, RefusedCallsNeverReachTheDialogs) {
  auto owned = std::make_unique<RecordingDialogs>();
  RecordingDialogs& dialogs = *owned;
  shell::native_dialogs_install(std::move(owned));
  WsClient splash_page{fixture.port(), fixture.splash_token(), page_origin(fixture.port())};

  struct Case {
    WsClient* page;
    std::string cmd;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases{
      {&splash_page, "dialog:open", {{"directory", true}}, "dialog:open is not allowed on the splash window"},
      {&splash_page, "dialog:message", {{"message", "x"}}, "dialog:message is not allowed on the splash window"},
      {&main_page, "dialog:confirm", {{"message", "x"}}, "dialog:confirm is not allowed on the main window"},
      {&main_page, "dialog:open", {{"multiple", "yes"}}, "dialog:open: multiple must be true or false"},
      {&main_page, "dialog:open", {{"directory", 1}}, "dialog:open: directory must be true or false"},
      {&main_page, "dialog:save", {{"defaultPath", 3}}, "dialog:save: defaultPath must be a text"},
      {&main_page, "dialog:save", {{"defaultPath", std::string("/tmp/a\0b", 8)}},
       "dialog:save: defaultPath may not hold a NUL character"},
      {&main_page, "dialog:open", {{"filters", {{{"name", "Images"}}}}}, "dialog:open: filters must be a list of {name, extensions}"},
      {&main_page, "dialog:open",
       {{"filters", Json::parse(R"([{"name":"Images","extensions":[""]}])")}},
       "dialog:open: a filter's extensions must be non-empty texts"},
      {&main_page, "dialog:message", Json::object(), "dialog:message: message must be a text"},
      {&main_page, "dialog:message", {{"message", "x"}, {"kind", "fatal"}},
       R"(dialog:message: kind must be "info", "warning" or "error")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(*c.page, c.cmd, c.args), Json({{"error", c.error}})) << c.cmd << " " << c.args;
  }
  EXPECT_FALSE(dialogs.asked_parent.has_value());
}

TEST(HeadlessClipboardTest, KeepsTheLastTextAndImage) {
  shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
  auto& board = dynamic_cast<shell::HeadlessClipboard&>(shell::clipboard());
  EXPECT_FALSE(board.last_text().has_value());
  ASSERT_TRUE(board.write_text("first"));
  ASSERT_TRUE(board.write_text("Zürich 📷"));
  EXPECT_EQ(board.last_text(), "Zürich 📷");

  const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 128};
  ASSERT_TRUE(board.write_image(pixels, 2, 1));
  ASSERT_TRUE(board.last_image().has_value());
  EXPECT_EQ(board.last_image()->rgba, pixels);
  EXPECT_EQ(board.last_image()->width, 2);
  EXPECT_EQ(board.last_image()->height, 1);
}

TEST(HeadlessClipboardTest, RefusesPixelsThatDoNotFitTheSize) {
  shell::HeadlessClipboard board;
  const std::vector<std::uint8_t> eight(8, 0);
  struct Case {
    int width;
    int height;
    std::size_t bytes;
  };
  for (const Case c : {Case{2, 2, 8}, Case{0, 2, 0}, Case{2, -1, 8}, Case{1, 1, 5}, Case{1 << 30, 1, 8}}) {
    const std::vector<std::uint8_t> pixels(c.bytes, 0);
    const Status<std::string> written = board.write_image(pixels, c.width, c.height);
    ASSERT_FALSE(written) << c.width << "x" << c.height;
    EXPECT_FALSE(written.error().empty());
  }
  EXPECT_FALSE(board.last_image().has_value());
  EXPECT_EQ(board.write_image(eight, 1, 1).error(), "the image has 8 bytes of pixels where 1x1 RGBA needs 4");
}

}  // namespace
}  // namespace quillory::testing
