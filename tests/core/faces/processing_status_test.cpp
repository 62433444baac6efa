/*
 * Checks the JSON form of a ProcessingStatus in both directions: the exact compact text that
 * processing_status_json gives, key order and null included, and what processing_status_parse
 * makes of well-formed, unusual and broken values. The parser returns a plain status, so a bad
 * value shows only as the default one.
 */
#include "core/faces/processing_status.h"

#include <gtest/gtest.h>

namespace quillory::faces {
namespace {

TEST(ProcessingStatus, WrittenInFieldOrder) {
  EXPECT_EQ(json_write_compact(processing_status_json({})), R"({"phase":{"phase":"not_started"},"last_run_unix_ms":null})");
  EXPECT_EQ(json_write_compact(processing_status_json({ProcessingPhase::scanning(120, 900), std::nullopt})),
            R"({"phase":{"phase":"scanning","done":120,"total":900},"last_run_unix_ms":null})");
}

TEST(ProcessingStatus, TheReaderIsLenientAndAnythingMalformedIsTheDefault) {
  struct Case {
    const char* stored;
    ProcessingStatus expected;
  };
  const ProcessingStatus fresh{};
  // The first four inputs are accepted: unknown keys are ignored, a missing last_run_unix_ms in an
  // object reads as none, and an array gives the values in field order. An array must be complete,
  // though, so the one holding only the phase gives the default. The total 4294967296 is one more
  // than 32 unsigned bits can hold.
  const Case cases[] = {
      {R"({"phase":{"phase":"idle","note":1},"last_run_unix_ms":5,"x":true})", {ProcessingPhase::idle(), 5}},
      {R"({"phase":{"phase":"clustering","done":1,"total":2}})", {{ProcessingPhase::Kind::Clustering, 1, 2}, {}}},
      {R"([{"phase":"idle"},7])", {ProcessingPhase::idle(), 7}},
      {R"([["scanning",1,2],null])", {ProcessingPhase::scanning(1, 2), {}}},
      {R"([{"phase":"idle"}])", fresh},
      {R"({"phase":{"phase":"idle"},"last_run_unix_ms":1.5})", fresh},
      {R"({"phase":"idle"})", fresh},
      {R"({"phase":{"phase":"scanning","done":-1,"total":2}})", fresh},
      {R"({"phase":{"phase":"scanning","done":1,"total":4294967296}})", fresh},
      {R"({"phase":{"phase":"scanning","done":1}})", fresh},
      {R"({"phase":{"phase":"paused"}})", fresh},
      {R"({"last_run_unix_ms":3})", fresh},
      {R"("idle")", fresh},
  };
  for (const Case& c : cases) EXPECT_EQ(processing_status_parse(Json::parse(c.stored)), c.expected) << c.stored;
}

}  // namespace
}  // namespace quillory::faces
