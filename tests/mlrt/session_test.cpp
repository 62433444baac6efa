#include "mlrt/session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "mlrt/runtime_loader.h"
#include "tests/mlrt/runtime_paths.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelSet set{testing::kRuntimeFolder, {}, builtin_runtime_package()};
    auto ready = ensure_onnx_runtime(set);
    ASSERT_TRUE(ready) << ready.error();
  }
  std::unique_ptr<InferenceSession> open(const char* model, SessionThreading threading = {2, false}) {
    auto session = InferenceSession::open(testing::kTestModels / model, threading);
    EXPECT_TRUE(session) << session.error().display();
    return session ? std::move(*session) : nullptr;
  }
  // Runs a model that takes one [1] input.
  Result<std::vector<OutputValue>, InferenceError> run_scalar(InferenceSession& session) {
    static constexpr std::array<std::int64_t, 1> kShape{1};
    static constexpr std::array<float, 1> kValue{2.0f};
    const TensorInput input{kShape, kValue};
    return session.run(std::span<const TensorInput>(&input, 1));
  }
};

TEST_F(Sessions, AModelRunsWithEitherThreadingAndGivesItsPredictableOutput) {
  for (const SessionThreading threading : {SessionThreading{1, false}, SessionThreading{3, true}}) {
    auto session = open("embedder.onnx", threading);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->input_names(), std::vector<std::string>{"input.1"});
    EXPECT_EQ(session->output_names(), std::vector<std::string>{"embedding"});
    std::vector<float> face(3 * 112 * 112, 0.5f);
    const std::array<std::int64_t, 4> shape{1, 3, 112, 112};
    const TensorInput input{shape, face};
    auto outputs = session->run(std::span<const TensorInput>(&input, 1));
    ASSERT_TRUE(outputs) << outputs.error().display();
    ASSERT_EQ(outputs->size(), 1u);
    EXPECT_EQ(output_tensor_len("embedding", outputs->front()), 512u);
    auto floats = outputs->front().floats("embedding");
    ASSERT_TRUE(floats);
    EXPECT_NEAR((*floats)[0], 0.003f, 1e-6);
    EXPECT_NEAR((*floats)[511], 0.003f * 512, 1e-3);
  }
}

TEST_F(Sessions, ReturnedValuesAreCheckedBeforeTheyAreRead) {
  auto zero = open("zero_dim.onnx");
  ASSERT_TRUE(zero);
  auto empty = run_scalar(*zero);
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_EQ(output_tensor_len("empty", empty->front()).error(), "output `empty` reports a non-positive dim in [1, 0, 8]");

  auto sequence = open("sequence.onnx");
  ASSERT_TRUE(sequence);
  EXPECT_EQ(sequence->outputs_are_tensors(), std::vector<bool>{false});
  auto items = run_scalar(*sequence);
  ASSERT_TRUE(items) << items.error().display();
  EXPECT_EQ(output_tensor_len("items", items->front()).error(), "output `items` is not a tensor (got sequence)");
  EXPECT_EQ(items->front().floats("items").error(), "output `items` is not a tensor (got sequence)");

  // An integer tensor read as floats would be garbage (or, for smaller elements, read past its end).
  auto integer = open("integer.onnx");
  ASSERT_TRUE(integer);
  auto count = run_scalar(*integer);
  ASSERT_TRUE(count) << count.error().display();
  EXPECT_EQ(output_tensor_len("count", count->front()), 1u);
  auto floats = count->front().floats("count");
  ASSERT_FALSE(floats);
  EXPECT_EQ(floats.error(), "output `count` holds int64 values, not floats");
  auto first = session_run_first_output(*integer, std::array<std::int64_t, 1>{1}, std::array<float, 1>{2.0f});
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "output `count` holds int64 values, not floats");
}

TEST_F(Sessions, RuntimeRefusalsComeBackAsTheirKindOfError) {
  auto missing = InferenceSession::open(testing::kTestModels / "absent.onnx", {1, false});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, InferenceError::Kind::Inference);
  EXPECT_NE(missing.error().display().find("absent.onnx"), std::string::npos) << missing.error().display();

  auto session = open("embedder.onnx");
  ASSERT_TRUE(session);
  auto wrong = session->run({});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().display(), "invalid input: the model takes 1 inputs, not 0");
  const std::array<std::int64_t, 1> shape{7};
  const std::array<float, 7> data{};
  const TensorInput bad{shape, data};
  auto refused = session->run(std::span<const TensorInput>(&bad, 1));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().display().starts_with("inference error: ")) << refused.error().display();
}

// The runtime writes its device id and queued events under the user's cache folder unless told
// not to, and only its first environment decides: a child process starts as the program does,
// makes the first one with this empty folder as its home and cache, runs a session and answers 0
// when the folder stayed empty.
int session_in_a_fresh_process(const std::filesystem::path& home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  onnx_runtime_environment_set();
  ModelSet set{testing::kRuntimeFolder, {}, builtin_runtime_package()};
  if (!ensure_onnx_runtime(set)) return 2;
  auto session = InferenceSession::open(testing::kTestModels / "embedder.onnx", {1, false});
  if (!session) return 2;
  std::vector<float> face(3 * 112 * 112, 0.5f);
  const std::array<std::int64_t, 4> shape{1, 3, 112, 112};
  const TensorInput input{shape, face};
  if (!(*session)->run(std::span<const TensorInput>(&input, 1))) return 2;
  std::error_code ec;
  const bool untouched = std::filesystem::is_empty(home, ec) && !ec;
  std::filesystem::remove_all(home, ec);
  return untouched ? 0 : 1;
}

class RuntimeTelemetryDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RuntimeTelemetryDeathTest, ASessionLeavesNothingOfTheRuntimeInTheUsersFolders) {
  testing::TempDir home;
  EXPECT_EXIT(std::exit(session_in_a_fresh_process(home.path())), ::testing::ExitedWithCode(0), "");
}

// The runtime is made while other threads run and may read the environment: making it writes
// nothing there. A child process, whose environment lacks what the start would have put there,
// makes it and answers 0 when its environment is as it was.
int runtime_made_in_a_fresh_process(const std::filesystem::path& home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  unsetenv("ORT_DISABLE_TELEMETRY");
  ModelSet set{testing::kRuntimeFolder, {}, builtin_runtime_package()};
  if (!ensure_onnx_runtime(set) || !ort_runtime()) return 2;
  return std::getenv("ORT_DISABLE_TELEMETRY") == nullptr ? 0 : 1;
}

TEST_F(RuntimeTelemetryDeathTest, MakingTheRuntimeLeavesTheEnvironmentAlone) {
  testing::TempDir home;
  EXPECT_EXIT(std::exit(runtime_made_in_a_fresh_process(home.path())), ::testing::ExitedWithCode(0), "");
}

TEST(SessionThreadingEntries, SpinningIsOneOrZeroForBothPools) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(session_threading_entries({4, false}),
            (Entries{{"session.intra_op.allow_spinning", "0"}, {"session.inter_op.allow_spinning", "0"}}));
  EXPECT_EQ(session_threading_entries({4, true}),
            (Entries{{"session.intra_op.allow_spinning", "1"}, {"session.inter_op.allow_spinning", "1"}}));
}

TEST(OutputChecks, ShapesAreCountedWithinTheLimit) {
  struct Case {
    std::vector<std::int64_t> dims;
    std::string expected;  // the count, or the error
  };
  const std::vector<Case> cases = {
      {{1, 3, 1024, 1024}, "3145728"},
      {{1, 16777216}, "16777216"},
      {{}, "1"},
      {{1, 4096, 4097}, "output `o` reports an implausible shape [1, 4096, 4097]"},
      {{1 << 30, 1 << 30, 1 << 30}, "output `o` reports an implausible shape [1073741824, 1073741824, 1073741824]"},
      {{1, 0, 8}, "output `o` reports a non-positive dim in [1, 0, 8]"},
      {{-1, 512}, "output `o` reports a non-positive dim in [-1, 512]"},
  };
  for (const Case& c : cases) {
    auto count = output_element_count("o", c.dims);
    EXPECT_EQ(count ? std::to_string(*count) : count.error(), c.expected);
  }
  EXPECT_TRUE(check_float_data("o", ort::ElementType::Float, 8, 8));
  EXPECT_EQ(check_float_data("o", ort::ElementType::Uint8, 8, 8).error(), "output `o` holds uint8 values, not floats");
  EXPECT_EQ(check_float_data("o", ort::ElementType::Double, 8, 8).error(), "output `o` holds double values, not floats");
  EXPECT_EQ(check_float_data("o", ort::ElementType{16}, 8, 8).error(), "output `o` holds type 16 values, not floats");
  EXPECT_EQ(check_float_data("o", ort::ElementType::Float, 6, 8).error(),
            "output `o` holds 6 values, not the 8 its shape counts");
  EXPECT_TRUE(check_output_names({"a", "b"}));
  EXPECT_EQ(check_output_names({"a", "", "c"}).error(), "model output 1 has an empty name");
}

}  // namespace
}  // namespace quillory
