// When a computer must start from a snapshot, and which snapshots may serve.
#include <gtest/gtest.h>

#include "core/sync/exchange/bootstrap.h"

namespace quillory {
namespace {

const Uuid kA = Uuid::parse("aaaaaaaa-0000-4000-8000-000000000000").value();
const Uuid kB = Uuid::parse("bbbbbbbb-0000-4000-8000-000000000000").value();

TEST(BootstrapChoice, NeededWhenTheNextSegmentOfSomeDeviceIsGone) {
  struct Case {
    SegmentMap held;
    SegmentMap lowest;
    bool needed;
  };
  const std::vector<Case> cases = {
      {{{kA, 7}}, {{kA, 8}}, false},
      {{{kA, 7}}, {{kA, 9}}, true},
      {{}, {{kA, 1}}, false},
      {{}, {{kA, 2}}, true},
      {{}, {}, false},
      {{{kA, 7}, {kB, 100}}, {{kA, 8}}, false},  // a cursor of a device without segments plays no part
      {{{kA, 7}}, {{kA, 8}, {kB, 1}}, false},
      {{{kA, 7}}, {{kA, 8}, {kB, 3}}, false},  // a folder that starts late beside a followed one waits
      {{{kA, 7}}, {{kA, 9}, {kB, 3}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(bootstrap_needed(c.held, c.lowest), c.needed);
}

// This computer's published segments count as held, with cursors or none: beside them a folder
// that starts late waits too.
TEST(BootstrapChoice, WhatThisComputerPublishedIsHeld) {
  EXPECT_EQ(bootstrap_held({}, kA, 0), SegmentMap{});
  EXPECT_EQ(bootstrap_held({}, kA, 1), (SegmentMap{{kA, 1}}));
  EXPECT_EQ(bootstrap_held({{kA, 3}, {kB, 2}}, kA, 5), (SegmentMap{{kA, 5}, {kB, 2}}));
  EXPECT_EQ(bootstrap_held({{kA, 6}}, kA, 5), (SegmentMap{{kA, 6}}));
  EXPECT_FALSE(bootstrap_needed(bootstrap_held({}, kA, 1), {{kA, 1}, {kB, 5}}));
}

TEST(BootstrapChoice, ASnapshotCoversWhenItContinuesEveryFolderAtItsSchema) {
  struct Case {
    std::int64_t version;
    SegmentMap reached;
    SegmentMap lowest;
    bool covers;
  };
  const std::vector<Case> cases = {
      {20, {{kA, 5}}, {{kA, 6}}, true},
      {20, {{kA, 5}}, {{kA, 7}}, false},
      {20, {}, {{kA, 1}}, true},
      {20, {}, {{kA, 2}}, false},
      {20, {{kA, 5}, {kB, 9}}, {{kA, 3}}, true},  // a device the share no longer has plays no part
      {19, {{kA, 5}}, {{kA, 6}}, false},
  };
  for (const auto& c : cases) {
    SnapshotVector vector;
    vector.catalog_version = c.version;
    vector.devices = c.reached;
    EXPECT_EQ(snapshot_covers_share(20, c.lowest, {Hlc{1, 0, kA}, vector}), c.covers);
  }
}

TEST(BootstrapChoice, AVectorClaimsNoSegmentThatWasNeverPublished) {
  struct Case {
    SegmentMap claimed;
    bool holds;
  };
  const SegmentMap highest{{kB, 9}};
  const std::vector<Case> cases = {
      {{{kA, 4}, {kB, 9}}, true},
      {{{kA, 5}}, false},            // more of this computer's own than it published
      {{{kB, 10}}, false},           // beyond the last segment on the share
      {{{Uuid::new_v4(), 7}}, true},  // a device without segments on the share cannot be checked
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snapshot_claims_hold({Hlc{1, 0, kB}, {20, c.claimed}}, highest, kA, 4), c.holds);
  }
}

TEST(BootstrapChoice, CoveringSnapshotsComeNewestFirst) {
  const SegmentMap lowest{{kA, 4}};
  const SnapshotEntry old_one{Hlc{100, 0, kA}, {20, {{kA, 3}}}};
  const SnapshotEntry newer{Hlc{200, 0, kB}, {20, {{kA, 6}}}};
  const SnapshotEntry newest_other_schema{Hlc{300, 0, kA}, {21, {{kA, 6}}}};
  const SnapshotEntry not_covering{Hlc{250, 0, kA}, {20, {{kA, 1}}}};
  const auto choices = snapshot_choices_for_bootstrap({newer, old_one, newest_other_schema, not_covering}, 20, lowest);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].first, newer.first);
  EXPECT_EQ(choices[1].first, old_one.first);
  // Between equal stamps the later listed one is taken first.
  const SnapshotEntry twin{newer.first, {20, {{kA, 7}}}};
  EXPECT_EQ(snapshot_choices_for_bootstrap({newer, twin}, 20, lowest).front().second, twin.second);
  EXPECT_TRUE(snapshot_choices_for_bootstrap({newest_other_schema}, 20, lowest).empty());
}

}  // namespace
}  // namespace quillory
