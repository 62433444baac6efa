#include "core/faces/face_detector.h"

#include <gtest/gtest.h>


namespace quillory::faces {
namespace {

// Nine empty maps of the right sizes; tests place anchors into them.
struct Maps {
  DetectorOutputs outputs;
  Maps() {
    const std::uint32_t strides[] = {8, 16, 32};
    for (int kind = 0; kind < 3; ++kind) {
      for (std::uint32_t stride : strides) {
        const std::size_t n = 2 * (640 / stride) * (640 / stride);
        const std::size_t per = kind == 0 ? 1 : kind == 1 ? 4 : 10;
        outputs.names.push_back("out" + std::to_string(outputs.names.size()));
        outputs.values.emplace_back(n * per, 0.0f);
      }
    }
    for (int p = 0; p < 3; ++p) std::fill(outputs.values[p].begin(), outputs.values[p].end(), 0.1f);
  }
  // Anchor k of stride position p: a score, box distances and landmark offsets in stride units.
  void place(std::size_t p, std::size_t k, float score, std::array<float, 4> box, float kp = 0.5f) {
    outputs.values[p][k] = score;
    for (std::size_t i = 0; i < 4; ++i) outputs.values[p + 3][4 * k + i] = box[i];
    for (std::size_t i = 0; i < 10; ++i) outputs.values[p + 6][10 * k + i] = kp;
  }
};

TEST(DetectorDecode, AnchorsBecomeBoxesAndLandmarksFromTheCellCorner) {
  Maps maps;
  // Stride 16, grid 40: anchor 2 * (3 * 40 + 5) + 1 sits in row 3, column 5.
  maps.place(1, 2 * (3 * 40 + 5) + 1, 0.9f, {1, 2, 3, 4});
  auto found = detector_decode(maps.outputs, {2.0f, 0.5f, 0.4f});
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  const FaceCandidate& face = (*found)[0];
  // x1 = (5 - 1) * 16 = 64, y1 = (3 - 2) * 16 = 16, x2 = 128, y2 = 112, all halved by the scale.
  EXPECT_FLOAT_EQ(face.x, 32);
  EXPECT_FLOAT_EQ(face.y, 8);
  EXPECT_FLOAT_EQ(face.w, 32);
  EXPECT_FLOAT_EQ(face.h, 48);
  EXPECT_FLOAT_EQ(face.landmarks[0], (0.5f + 5) * 16 / 2);
  EXPECT_FLOAT_EQ(face.landmarks[1], (0.5f + 3) * 16 / 2);
  EXPECT_FLOAT_EQ(face.score, 0.9f);
}

TEST(DetectorDecode, TheThresholdItselfPassesAndBoxesAreNotClamped) {
  Maps maps;
  maps.place(0, 0, 0.5f, {3, 3, 1, 1});
  maps.place(2, 10, 0.49999f, {1, 1, 1, 1});
  auto found = detector_decode(maps.outputs, {1.0f, 0.5f, 0.4f});
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_FLOAT_EQ((*found)[0].x, -24);
  EXPECT_FLOAT_EQ((*found)[0].y, -24);
}

TEST(DetectorDecode, NoAnchorAboveTheThresholdIsAnEmptyList) {
  Maps maps;
  auto found = detector_decode(maps.outputs, {1.0f, 0.5f, 0.4f});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

TEST(DetectorDecode, MalformedOutputsAreNamed) {
  Maps ten;
  ten.outputs.names.push_back("extra");
  ten.outputs.values.emplace_back();
  EXPECT_EQ(detector_decode(ten.outputs, {}).error(),
            "expected 9 outputs from the SCRFD model (3 strides × {scores, bbox, kps}), got 10");
  Maps short_scores;
  short_scores.outputs.values[0].pop_back();
  EXPECT_EQ(detector_decode(short_scores.outputs, {}).error(),
            "`scores` output for grid 80 has 12799 values, expected 12800");
  Maps short_kps;
  short_kps.outputs.values[8].pop_back();
  EXPECT_EQ(detector_decode(short_kps.outputs, {}).error(), "`kps` output for grid 20 has 7999 values, expected 8000");
}

FaceCandidate box(float x, float w, float score) { return FaceCandidate{x, 0, w, 10, {}, score}; }

TEST(FaceNms, OverlapAtTheThresholdDropsTheWeakerAndEqualScoresKeepDecodeOrder) {
  // A box inside one 2.5 times as wide: the overlap is 10 / 25 = 0.4 exactly.
  auto kept = face_nms({box(0, 10, 0.7f), box(0, 25, 0.9f)}, 0.4f);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FLOAT_EQ(kept[0].score, 0.9f);

  kept = face_nms({box(0, 10, 0.8f), box(1, 10, 0.8f), box(100, 10, std::nanf("")), box(200, 10, 0.6f)}, 0.4f);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FLOAT_EQ(kept[0].x, 0);
  EXPECT_FLOAT_EQ(kept[1].x, 200);
  EXPECT_FLOAT_EQ(kept[2].x, 100);  // not a number ranks last
}

TEST(FaceNms, OverlapsCountAlongBothAxes) {
  // A 10 x 10 box of score 0.9 and a weaker one moved by (dx, dy); the overlap is worked out
  // here by hand: intersection / (200 - intersection).
  const struct {
    float dx, dy;
    std::size_t kept;
  } cases[] = {
      {0, 4, 1},   // 60 / 140 = 0.43
      {0, 5, 2},   // 50 / 150 = 0.33
      {0, -4, 1},  // above it, the same
      {2, 2, 1},   // 64 / 136 = 0.47
      {3, 3, 2},   // 49 / 151 = 0.32
      {-2, 3, 2},  // 56 / 144 = 0.39
      {0, 10, 2},  // edge to edge
  };
  for (const auto& c : cases) {
    const FaceCandidate strong{0, 0, 10, 10, {}, 0.9f};
    const FaceCandidate weak{c.dx, c.dy, 10, 10, {}, 0.5f};
    EXPECT_EQ(face_nms({weak, strong}, 0.4f).size(), c.kept) << c.dx << "," << c.dy;
  }
}

TEST(FaceNms, AnOverlapThatIsNotANumberDropsTheCandidate) {
  FaceCandidate bad = box(0, std::nanf(""), 0.5f);
  auto kept = face_nms({box(0, 10, 0.9f), bad}, 0.4f);
  EXPECT_EQ(kept.size(), 1u);
}

TEST(DetectorLetterbox, ScalesToFitTheLongEdgeAndLeavesTheRestZero) {
  struct Case {
    std::uint32_t w, h;
    float scale;
    std::uint32_t new_w, new_h;
  };
  const Case cases[] = {{640, 480, 1.0f, 640, 480}, {1280, 960, 0.5f, 640, 480}, {1000, 400, 0.64f, 640, 256},
                        {320, 160, 2.0f, 640, 320}};
  for (const Case& c : cases) {
    const Letterbox box = detector_letterbox(c.w, c.h);
    EXPECT_FLOAT_EQ(box.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(box.width, c.new_w) << c.w << "x" << c.h;
    EXPECT_EQ(box.height, c.new_h) << c.w << "x" << c.h;
  }
  RgbImage white{std::vector<std::uint8_t>(1000 * 400 * 3, 255), 1000, 400};
  const std::vector<float> tensor = detector_tensor(white, detector_letterbox(1000, 400));
  const std::size_t plane = 640 * 640;
  EXPECT_FLOAT_EQ(tensor[0], 127.5f * 0.0078125f);
  EXPECT_FLOAT_EQ(tensor[2 * plane + 255 * 640 + 639], 127.5f * 0.0078125f);
  EXPECT_EQ(tensor[256 * 640], 0.0f);
  EXPECT_EQ(tensor[plane + 639 * 640 + 639], 0.0f);
}

TEST(TentResize, AveragesNeighboursWhenHalvingAndKeepsFlatAreasFlat) {
  // A row 0, 100, 200, 255 halved: the first target is centred at 1 with support 2, so samples
  // 0, 1, 2 weigh 0.75, 0.75, 0.25: (75 + 50) / 1.75 = 71.4.
  RgbImage row{{}, 4, 1};
  for (std::uint8_t v : {0, 100, 200, 255}) row.pixels.insert(row.pixels.end(), {v, v, v});
  const RgbImage half = tent_resize(row, 2, 1);
  ASSERT_EQ(half.pixels.size(), 6u);
  EXPECT_EQ(half.pixels[0], 71);
  RgbImage grey{std::vector<std::uint8_t>(5 * 7 * 3, 90), 5, 7};
  const RgbImage larger = tent_resize(grey, 11, 13);
  for (std::uint8_t v : larger.pixels) ASSERT_EQ(v, 90);
}

}  // namespace
}  // namespace quillory::faces
