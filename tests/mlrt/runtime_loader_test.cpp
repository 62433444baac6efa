#include "mlrt/runtime_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/mlrt/download_fixtures.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

const std::string kHint = "\n\nHint: ONNX Runtime must be installed and libonnxruntime.so.1 discoverable.";

class RuntimeChoiceTest : public ::testing::Test {
 protected:
  RuntimeChoiceTest() {
    candidates.program_folder = dir / "program";
    candidates.in_store = dir / "store" / "libonnxruntime.so.1";
  }
  void place(const std::filesystem::path& path) { testing::write_file(path, "library"); }
  testing::TempDir dir;
  RuntimeCandidates candidates;
};

TEST_F(RuntimeChoiceTest, TheVariableAloneDecidesWhenSet) {
  place(candidates.in_store);
  candidates.variable = (dir / "missing.so").native();
  auto chosen = runtime_library_candidate(candidates);
  ASSERT_FALSE(chosen);
  EXPECT_TRUE(chosen.error().starts_with("the ONNX Runtime library (libonnxruntime.so.1) was not found at "
                                         "QUILLORY_ONNXRUNTIME_PATH=" + *candidates.variable + kHint))
      << chosen.error();

  place(dir / "program" / "lib" / "ort.so");
  candidates.variable = "lib/ort.so";  // relative: taken from the program's folder
  chosen = runtime_library_candidate(candidates);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->choice, RuntimeChoice::Variable);
}

TEST_F(RuntimeChoiceTest, TheCopyBesideTheProgramComesBeforeTheStoreAndNeitherMeansBothAreNamed) {
  auto none = runtime_library_candidate(candidates);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().starts_with("the ONNX Runtime library (libonnxruntime.so.1) was not found. Searched: " +
                                       (dir / "program" / "libonnxruntime.so.1").native() + " and " +
                                       candidates.in_store.native() + ". Use the in-app model download"))
      << none.error();
  EXPECT_NE(none.error().find(kHint), std::string::npos);

  place(candidates.in_store);
  EXPECT_EQ(runtime_library_candidate(candidates)->choice, RuntimeChoice::Store);
  place(dir / "program" / "libonnxruntime.so.1");
  EXPECT_EQ(runtime_library_candidate(candidates)->choice, RuntimeChoice::BesideProgram);
}

TEST(RuntimeHint, IsAddedToTextsAboutTheRuntimeInAnyCaseButNeverToALoadFailure) {
  EXPECT_EQ(onnx_runtime_error_hint("model failed"), "model failed");
  EXPECT_TRUE(onnx_runtime_error_hint("LIBONNXRUNTIME.SO broke").starts_with("LIBONNXRUNTIME.SO broke" + kHint));
  const std::string load = runtime_load_failure_text("/x/libonnxruntime.so.1", "bad ELF");
  EXPECT_TRUE(load.starts_with("Quillory could not load the ONNX Runtime library at /x/libonnxruntime.so.1 (bad ELF). "));
  EXPECT_EQ(onnx_runtime_error_hint(load), load);
}

TEST(RuntimeProbe, AFileThatIsNoLibraryOrLacksTheEntryPointIsRefusedWithItsPath) {
  testing::TempDir dir;
  testing::write_file(dir / "libonnxruntime.so.1", "not a library");
  auto refused = load_library_symbol(dir / "libonnxruntime.so.1", "OrtGetApiBase");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(std::string(kRuntimeLoadFailurePrefix) + " at " +
                                          (dir / "libonnxruntime.so.1").native() + " ("))
      << refused.error();

  auto lacking = load_library_symbol(testing::kRuntimeFolder / "libonnxruntime.so.1", "NoSuchEntryPoint");
  ASSERT_FALSE(lacking);
  EXPECT_NE(lacking.error().find("(NoSuchEntryPoint is missing: "), std::string::npos) << lacking.error();
}

TEST(RuntimeProbe, TheStoreCopyIsProbedAndHeldForTheBindingWithoutTouchingTheEnvironment) {
  testing::ScopedEnv env;
  env.set(std::string(kRuntimePathVariable), std::nullopt);
  ModelSet set{testing::kRuntimeFolder, {}, builtin_runtime_package()};
  const ProbedRuntime* earlier = probed_runtime_library();  // set once per process
  ASSERT_TRUE(ensure_onnx_runtime(set));
  const ProbedRuntime* probed = probed_runtime_library();
  ASSERT_NE(probed, nullptr);
  EXPECT_EQ(probed->path, earlier ? earlier->path : testing::kRuntimeFolder / "libonnxruntime.so.1");
  EXPECT_EQ(std::getenv(std::string(kRuntimePathVariable).c_str()), nullptr);
  // Once a library passed, later calls only check that a candidate is still there.
  ModelSet empty{"/nonexistent", {}, builtin_runtime_package()};
  EXPECT_FALSE(ensure_onnx_runtime(empty));
  EXPECT_TRUE(ensure_onnx_runtime(set));
  EXPECT_EQ(probed_runtime_library(), probed);
}

TEST(RuntimeProbe, AStoreCopyThatIsNotThePublishedLibraryIsNeverLoaded) {
  testing::ScopedEnv env;
  env.set(std::string(kRuntimePathVariable), std::nullopt);
  testing::TempDir dir;
  const std::filesystem::path copy = dir / "onnx" / "libonnxruntime.so.1";
  testing::write_file(copy, "copied by hand");
  const ModelSet set{dir / "onnx", {}, builtin_runtime_package()};
  auto ready = ensure_onnx_runtime(set);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "libonnxruntime.so.1 in " + (dir / "onnx").native() + " is not the published file (expected " +
                               builtin_runtime_package().file_sha256 + ", got " + file_sha256_hex(copy).value() +
                               "), so it is not loaded: download it again to replace it");
}

}  // namespace
}  // namespace quillory
