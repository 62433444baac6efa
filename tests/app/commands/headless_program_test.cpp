// The real program, started headless on an empty home folder, driven as its pages drive it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/commands/headless_program.h"
#include "tests/app/commands/page_calls.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

using testing::HeadlessProgram;

TEST(HeadlessProgram, AnEmptyHomeBootsCreatesALibraryAndTheNextStartOpensIt) {
  QUILLORY_NEEDS_PROGRAM();
  testing::TestComputer computer;
  const std::filesystem::path library = computer.dir / "home" / "Quillory Library";
  std::string uuid;
  {
    HeadlessProgram program;
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program.read_main_page(port, token));
    testing::PageCalls page(port, token);
    EXPECT_EQ(page.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json), Json(nullptr));
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0]["message"]["outcome"], "in_progress");
    page.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
    EXPECT_EQ(page.ok("library_status"), (Json{{"kind", "no_library_configured"}, {"default_location", library.native()}}));
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "ready");
    const Json created = page.ok("library_create", R"({"path":null})"_json);
    ASSERT_EQ(created["kind"], "ready") << created;
    uuid = created["stats"]["library_uuid"].get<std::string>();
    EXPECT_EQ(page.ok("boot_handover"), Json(nullptr));
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "handed_over");
  }
  {
    HeadlessProgram program;
    std::uint16_t port = 0;
    std::string token;
    ASSERT_TRUE(program.read_main_page(port, token));
    testing::PageCalls page(port, token);
    page.ok("boot_watch", R"({"onEvent":{"channel":1}})"_json);
    page.ok("boot_report", R"({"step":"starting","report":{"kind":"done"}})"_json);
    const Json status = page.ok("library_status");
    ASSERT_EQ(status["kind"], "ready") << status;
    EXPECT_EQ(status["stats"]["library_uuid"], uuid);
    EXPECT_EQ(status["root"], library.native());
    page.ok("boot_report", R"({"step":"load_library_data","report":{"kind":"done"}})"_json);
    EXPECT_EQ(page.messages.back()["message"]["outcome"], "ready");
  }
}

}  // namespace
}  // namespace quillory
