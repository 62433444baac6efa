// Two real program runs, each with its own home folders (so its own device identity and
// catalogue), on one library folder: what one does through its page reaches the other by the
// sync loop and the share poll alone, and a run killed in the middle of sending loses nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "core/editor/export/image_encode.h"
#include "tests/app/commands/headless_program.h"
#include "tests/app/commands/page_calls.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A change waits out the 2 s quiet period before it is sent and the other computer reads the
// share every 5 s, so it can take 8 s on an idle machine: the limit leaves room for a busy one.
constexpr auto kConvergeLimit = 60s;

// A computer: its home folders and, while it runs, the program and its main page.
class Computer {
 public:
  explicit Computer(fs::path home) : home_(std::move(home)) { fs::create_directories(home_); }

  void start() {
    program_ = std::make_unique<testing::HeadlessProgram>(std::vector<std::string>{
        "HOME=" + home_.native(), "XDG_CONFIG_HOME=" + (home_ / "config").native(),
        "XDG_DATA_HOME=" + (home_ / "data").native(), "XDG_CACHE_HOME=" + (home_ / "cache").native(),
        "PATH=/usr/bin:/bin"});
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program_->read_main_page(port, token));
    page_ = std::make_unique<testing::PageCalls>(port, token);
  }
  void kill_now() {
    page_.reset();
    program_->end(SIGKILL);
  }
  Json ok(const std::string& command, const Json& args = Json::object()) { return page_->ok(command, args); }

  // Imports one file and answers its asset id.
  std::string import(const fs::path& file) {
    page_->messages.clear();
    ok("import_paths", Json{{"paths", {file.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 7}}}});
    for (const Json& frame : page_->messages) {
      if (frame.contains("message") && frame["message"]["type"] == "file_imported") {
        return frame["message"]["asset_id"].get<std::string>();
      }
    }
    ADD_FAILURE() << "no file_imported message";
    return {};
  }

 private:
  fs::path home_;
  std::unique_ptr<testing::HeadlessProgram> program_;
  std::unique_ptr<testing::PageCalls> page_;
};

bool within(std::chrono::seconds limit, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

bool has_album(Computer& computer, const std::string& name) {
  for (const Json& album : computer.ok("albums_list")) {
    if (album["name"] == name) return true;
  }
  return false;
}

TEST(TwoComputers, SeeEachOthersFavouriteAlbumAndTrashAndAKilledRunLosesNothing) {
  QUILLORY_NEEDS_PROGRAM();
  testing::TempDir dir;
  const fs::path library = dir / "library";
  fs::create_directories(dir / "in");
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{24} * 16 * 4, 90), 24, 16};
  std::ofstream(dir / "in" / "photo.jpg", std::ios::binary) << jpeg_encode_rgb(image, 90).value();

  Computer a(dir / "a");
  Computer b(dir / "b");
  a.start();
  b.start();
  ASSERT_EQ(a.ok("library_create", Json{{"path", library.native()}})["kind"], "ready");
  ASSERT_EQ(b.ok("library_open_at", Json{{"path", library.native()}})["kind"], "ready");
  // Each computer catalogues the same picture: the operations name it by its content.
  const std::string on_a = a.import(dir / "in" / "photo.jpg");
  const std::string on_b = b.import(dir / "in" / "photo.jpg");
  ASSERT_FALSE(on_a.empty());
  ASSERT_FALSE(on_b.empty());

  a.ok("library_asset_set_favorite", Json{{"id", on_a}, {"favorite", true}});
  a.ok("albums_create_manual", Json{{"name", "Harbour"}});
  EXPECT_TRUE(within(kConvergeLimit, [&] {
    return b.ok("library_asset_view", Json{{"id", on_b}})["favorite"] == true && has_album(b, "Harbour");
  }));
  b.ok("library_asset_soft_delete", Json{{"ids", {on_b}}});
  EXPECT_TRUE(within(kConvergeLimit, [&] {
    return !a.ok("library_asset_view", Json{{"id", on_a}})["deleted_at_unix_ms"].is_null();
  }));
  for (Computer* computer : {&a, &b}) {
    const Json status = computer->ok("library_sync_status");
    EXPECT_EQ(status["volume_kind"], "local");
    EXPECT_EQ(status["link"], "online");
    EXPECT_TRUE(status["remote_changes"].get<std::uint64_t>() > 0) << status;
  }

  // A burst of more than one batch, and a kill while it is being sent.
  for (int i = 0; i < 701; ++i) a.ok("library_asset_set_favorite", Json{{"id", on_a}, {"favorite", i % 2 == 1}});
  a.ok("albums_create_manual", Json{{"name", "Last"}});
  a.kill_now();
  a.start();
  // The configured library opens as at any start.
  a.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
  ASSERT_EQ(a.ok("library_status")["kind"], "ready");
  EXPECT_TRUE(within(kConvergeLimit, [&] {
    return has_album(b, "Last") && b.ok("library_asset_view", Json{{"id", on_b}})["favorite"] == false;
  }));
  EXPECT_TRUE(within(kConvergeLimit, [&] { return a.ok("library_sync_status")["waiting_changes"] == 0; }));
}

}  // namespace
}  // namespace quillory
