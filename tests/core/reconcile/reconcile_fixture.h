/*
 * Tests put photos on disk with photo(), start a run with whole(), folders() or queued(), and
 * compare its report with one built by report_of(). Those three runs go through settled(), which
 * empties messages_, blocks until the run ends and reports a failure to the test. context() hands
 * every run the same decoders and cancel flag, so a flag that a test sets stays in force until the
 * test clears it. The sink holds a pointer to the fixture, which therefore has to outlive the run.
 */
#pragma once
// A library with small real photos under its root, and the reconcile runs driven on it with
// their messages collected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "core/reconcile/queued_paths.h"
#include "core/reconcile/reconcile_runs.h"
#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/without_read_override.h"

namespace quillory {
// googletest finds this by argument-dependent lookup, so it has to sit in the report's own
// namespace.
inline void PrintTo(const ReconcileReport& report, std::ostream* out) { *out << reconcile_report_json(report).dump(); }
}  // namespace quillory

namespace quillory::testing {

// A small JPEG whose bytes differ with `seed`.
inline std::string photo_bytes(std::uint32_t seed) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{16} * 12 * 4, 255), 16, 12};
  // Only the first byte of each four-byte pixel changes, cut to eight bits: seed 1 gives 37, 41,
  // 45 and so on.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = static_cast<std::uint8_t>(seed * 37 + i);
  return jpeg_encode_rgb(image, 90).value();
}

inline void set_mtime_ms(const std::filesystem::path& path, std::int64_t ms) {
  // UTIME_OMIT leaves the access time alone. For example, 1500 ms becomes 1 second and 500'000'000
  // nanoseconds.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ReconcileTest : public OpenLibraryTest {
 protected:
  void photo(const std::string& rel, std::uint32_t seed) { write_file(root() / rel, photo_bytes(seed)); }

  ReconcileContext context() {
    ReconcileContext context;
    context.library = library_;
    context.decoders = decoders_;
    context.cancel = cancel_;
    context.sink = [this](const ReconcileProgress& message) { messages_.push_back(message); };
    return context;
  }

  template <class Run>
  ReconcileReport settled(Run run) {
    messages_.clear();
    auto done = block_on(std::move(run));
    EXPECT_TRUE(done) << done.error().text();
    EXPECT_TRUE(*done) << done->error().message();
    // A failed run yields an empty report, which may equal an all-zero expectation, so the checks
    // above are what fail the test.
    return done && *done ? **done : ReconcileReport{};
  }
  ReconcileReport whole() { return settled(reconcile_library(context())); }
  ReconcileReport folders(std::vector<ReconcileFolder> list) {
    return settled(reconcile_folders(context(), std::move(list)));
  }
  ReconcileReport queued() { return settled(reconcile_queued_paths(context())); }

  std::string id_at(const std::string& rel) {
    // A path may have missing rows beside its live one, so only the live row is asked for. No live
    // row and several live rows both give an empty string.
    const auto ids = texts("SELECT id FROM assets WHERE original_path = '" + rel + "' AND missing_since IS NULL");
    return ids.size() == 1 ? ids.front() : std::string();
  }
  std::int64_t missing(const std::string& id) {
    return count("SELECT missing_since IS NOT NULL FROM assets WHERE id = '" + id + "'");
  }

  std::shared_ptr<const DecoderList> decoders_ = std::make_shared<const DecoderList>(default_decoders());
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<ReconcileProgress> messages_;
};

// Members without a parameter keep their defaults; a test that expects others sets them on the
// result.
inline ReconcileReport report_of(std::uint64_t new_indexed, std::uint64_t repointed, std::uint64_t marked_missing,
                                 std::uint64_t cleared_missing, std::uint64_t restored, std::uint64_t unchanged,
                                 std::uint64_t failed = 0) {
  ReconcileReport report;
  report.new_indexed = new_indexed;
  report.repointed = repointed;
  report.marked_missing = marked_missing;
  report.cleared_missing = cleared_missing;
  report.restored = restored;
  report.unchanged = unchanged;
  report.failed = failed;
  return report;
}

}  // namespace quillory::testing
