// The built-in runtime package against the published tarball: fetched through the override,
// verified, extracted into a model store, and the store's copy is the library that then loads.
#include <gtest/gtest.h>

#include <atomic>

#include "mlrt/model_download.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/session.h"
#include "tests/mlrt/download_fixtures.h"
#include "tests/mlrt/model_server.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

TEST(RuntimeInstall, ThePublishedTarballInstallsIntoTheStoreAndTheStoreCopyRunsAModel) {
  testing::TempDir dir;
  testing::ScopedEnv env;
  testing::ModelServer server;
  env.set(std::string(kRuntimePathVariable), std::nullopt);
  const std::string tarball = testing::read_file(testing::kRuntimeTarball);
  ASSERT_EQ(tarball.size(), builtin_runtime_package().size);
  server.route("/onnxruntime/node-1.30.0/onnxruntime-node-1.30.0.tgz", testing::Serve::Exact, tarball);

  const ModelSet store{dir / "onnx", {}, builtin_runtime_package()};
  testing::EventLog log;
  std::atomic<bool> cancel{false};
  auto installed = download_model_set(store, server.base_url(), log.sink(), cancel);
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(log.outline(), (std::vector<std::string>{"started 1 113507888", "done libonnxruntime.so.1 fetched",
                                                     "finished"}));
  EXPECT_FALSE(std::filesystem::exists(store.dir / "onnxruntime-node-1.30.0.tgz"));

  // The probe passes once per process; when an earlier test of this process already loaded a
  // library, that one stays.
  const ProbedRuntime* earlier = probed_runtime_library();
  ASSERT_TRUE(ensure_onnx_runtime(store));
  EXPECT_EQ(probed_runtime_library()->path, earlier ? earlier->path : store.dir / "libonnxruntime.so.1");
  auto session = InferenceSession::open(testing::kTestModels / "embedder.onnx", {1, false});
  EXPECT_TRUE(session) << session.error().display();
}

}  // namespace
}  // namespace quillory
