#pragma once
// A library on temporary folders with photos written as BMP files, and the face runners loaded
// from the tiny generated models that have the real models' signatures. The detector model finds
// one face (box 96..224 of the 640-pixel letterbox) in any photo with a bright pixel; the
// embedder's vector follows the face's mean colour, so light and dark faces are two people.
#include <gtest/gtest.h>

#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/faces/face_scan_job.h"
#include "core/jobs/background_activity.h"
#include "mlrt/face_runners.h"
#include "mlrt/runtime_loader.h"
#include "tests/core/library/open_fixture.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/bmp_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory::faces::testing {

using namespace quillory::testing;

class ScanFixture : public ::testing::Test {
 protected:
  ScanFixture() {
    env.set("XDG_CONFIG_HOME", (dir / "config").native());
    env.set(std::string(kRuntimePathVariable), (quillory::testing::kRuntimeFolder / "libonnxruntime.so.1").native());
    const std::filesystem::path store = dir / "config" / "quillory" / "onnx";
    std::filesystem::create_directories(store);
    std::filesystem::copy_file(quillory::testing::kTestModels / "scrfd.onnx", store / "scrfd_10g_bnkps.onnx");
    std::filesystem::copy_file(quillory::testing::kTestModels / "embedder.onnx", store / "glintr100.onnx");
    make_library_root(root);
    context = std::make_unique<DeviceContext>(make_context(dir / "local"));
    library = open_library_stages(root, *context).value();
    auto runners = face_runners_load({1, false});
    EXPECT_TRUE(runners) << (runners ? "" : runners.error());
    analysis = AnalysisContext{scrfd_detector((*runners)->detector), face_embedder((*runners)->embedder),
                               std::make_shared<FileFaceImageLoader>()};
    options.root = root;
    options.activity = activity;
    options.share_check = [] () -> asio::awaitable<bool> { co_return true; };
  }

  // A photo in the catalogue: light (a face), dark (a face of someone else), black (no face).
  std::string add_photo(const std::string& name, std::uint8_t grey, bool dot, std::uint32_t side = 640) {
    write_bmp(root / name, side, grey, dot);
    return add_file(name);
  }
  std::string add_file(const std::string& name) {
    auto connection = library->pool.acquire().value();
    return insert_asset(*connection, photo_at(name));
  }
  std::vector<std::string> rows(const std::string& sql) {
    auto connection = library->pool.acquire().value();
    return column_texts(*connection, sql);
  }
  std::string status_of(const std::string& id) {
    return rows("SELECT face_scan_status FROM assets WHERE id = '" + id + "'").at(0);
  }
  Result<std::uint32_t, FaceError> scan(std::shared_ptr<SharedClusterer> clusterer = std::make_shared<SharedClusterer>()) {
    auto ran = block_on(face_scan_job(options, library, analysis, std::move(clusterer), cancel));
    EXPECT_TRUE(ran.has_value());
    return ran.value_or(Result<std::uint32_t, FaceError>(make_unexpected(FaceError::stopped("task failed"))));
  }

  TempDir dir;
  ScopedEnv env;
  std::filesystem::path root = dir / "lib";
  std::unique_ptr<DeviceContext> context;
  LibraryHandle library;
  ComputePools pools{4, 8 * kGiB};
  std::shared_ptr<BackgroundActivity> activity = std::make_shared<BackgroundActivity>(
      BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity));
  AnalysisContext analysis;
  FaceScanOptions options;
  CancelFlag cancel = cancel_flag_new();
};

}  // namespace quillory::faces::testing
