#pragma once
// Deciding whom each new face belongs to. Faces whose person is known are anchors; a new face
// joins a person at once when the nearest anchors vote for one clearly, and waits otherwise.
// Waiting faces are linked to each other by similarity, and each linked group joins a person
// one of its members is near, or becomes a new person.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/async_mutex.h"

namespace quillory::faces {

struct ClusterAssignment {
  bool new_person = false;  // true on the first face of a person clustering made
  Uuid face_id;
  Uuid person_id;
};

struct ClusterSettings {
  std::size_t k = 5;
  std::size_t min_group = 1;
  float vote_floor = 0.5f;
  float margin = 0.1f;
  float link_threshold = 0.55f;
};

struct Clusterer {
  struct Anchor {
    std::vector<float> embedding;
    Uuid person;
  };
  struct Pending {
    std::vector<float> embedding;
    Uuid face;
  };
  ClusterSettings settings;
  std::vector<Anchor> anchors;
  std::vector<Pending> pending;
  std::vector<std::size_t> parents;  // union-find, by position in pending
  std::size_t processed = 0;         // pending faces from the front already linked
  std::vector<ClusterAssignment> assignments;
};

// A clusterer shared by a pass and its job; the lock guards every field.
struct SharedClusterer {
  AsyncMutex lock;
  Clusterer clusterer;
};

// Dot product; 0 when the lengths differ or are zero.
float embedding_similarity(std::span<const float> a, std::span<const float> b);

// "embedding dimension mismatch: expected 512, got {n}" for any other length; nothing changes.
Status<std::string> clusterer_add(Clusterer& clusterer, const Uuid& face, std::span<const float> embedding);

std::optional<Uuid> clusterer_suggest(const Clusterer& clusterer, std::span<const float> embedding);

// Links and places the waiting faces; the number placed.
std::size_t clusterer_cluster_pending(Clusterer& clusterer);

}  // namespace quillory::faces
