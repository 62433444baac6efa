// Who computes the library's machine-learning results, as the page asks over its WebSocket.
#include <gtest/gtest.h>

#include <fstream>

#include "core/library/device_context.h"
#include "core/library/lease_file.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

TEST(MlLeaseStatusCommand, NamesAnotherComputerThatHoldsTheLease) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("ml_lease_status"), "no library is currently open");

  const auto root = computer.dir / "lib";
  ASSERT_EQ(program.ok("library_create", Json{{"path", root.native()}})["kind"], "ready");
  EXPECT_EQ(program.ok("ml_lease_status"), Json({{"held_by", nullptr}}));

  const auto lease = root / ".quillory" / "leases" / "ml.json";
  std::filesystem::create_directories(lease.parent_path());
  const auto now = static_cast<std::uint64_t>(SystemClock().now());
  LeaseRecord record{Uuid::new_v4(), Uuid::new_v4(), "Studio", now, now};
  std::ofstream(lease, std::ios::trunc) << lease_record_encode(record);
  EXPECT_EQ(program.ok("ml_lease_status"), Json({{"held_by", "Studio"}}));

  // Expired: nobody holds it.
  record.heartbeat_ms = now - 2 * record.ttl_ms;
  std::ofstream(lease, std::ios::trunc) << lease_record_encode(record);
  EXPECT_EQ(program.ok("ml_lease_status"), Json({{"held_by", nullptr}}));

  // A file that does not read, written just now, is held by a computer without a name.
  std::ofstream(lease, std::ios::trunc) << "{ half a lease";
  EXPECT_EQ(program.ok("ml_lease_status"), Json({{"held_by", ""}}));
}

}  // namespace
}  // namespace quillory
