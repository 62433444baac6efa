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
#include <unordered_map>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/async_semaphore.h"
#include "core/faces/embedding_rows.h"
#include "core/people/graph/person_graph.h"

namespace quillory::faces {

struct ClusterAssignment {
  bool new_person = false;  // true on the first face of a person clustering made
  Uuid face_id;
  Uuid person_id;
  bool operator==(const ClusterAssignment&) const = default;
};

struct ClusterSettings {
  std::size_t k = 5;
  std::size_t min_group = 1;
  float vote_floor = 0.5f;
  float margin = 0.1f;
  float link_threshold = 0.55f;
};

// A face whose person is known, as the catalogue seeds it.
struct ClusterAnchor {
  std::vector<float> embedding;
  Uuid person;
  Uuid face;
};

struct Clusterer {
  ClusterSettings settings;
  // Anchors: the row i of the embeddings is face anchor_faces[i] of person anchor_persons[i].
  EmbeddingRows anchor_embeddings;
  std::vector<Uuid> anchor_persons;
  std::vector<Uuid> anchor_faces;
  // Faces still without a person, in the order they were added.
  EmbeddingRows pending_embeddings;
  std::vector<Uuid> pending_faces;
  std::vector<std::size_t> parents;  // union-find, by position in pending
  std::size_t processed = 0;         // pending faces from the front already linked
  std::vector<ClusterAssignment> assignments;
};

// A clusterer shared by a pass and its job; the lock guards every field.
struct SharedClusterer {
  AsyncMutex lock;
  Clusterer clusterer;
};

// What the catalogue holds now, read again before a clustering is written: merges and
// deletions of people, and the faces whose person the user chose (none: nobody).
struct CatalogueView {
  PersonGraph people;
  std::unordered_map<Uuid, std::optional<Uuid>, UuidHash> chosen_by_user;
};

// The anchor as given; `anchor.embedding` holds kEmbeddingDim values.
void clusterer_add_anchor(Clusterer& clusterer, const ClusterAnchor& anchor);

// "embedding dimension mismatch: expected 512, got {n}" for any other length; nothing changes.
Status<std::string> clusterer_add(Clusterer& clusterer, const Uuid& face, std::span<const float> embedding);

std::optional<Uuid> clusterer_suggest(const Clusterer& clusterer, std::span<const float> embedding);

// Links and places the waiting faces; the number placed.
std::size_t clusterer_cluster_pending(Clusterer& clusterer);

// Brings anchors, waiting faces and queued assignments in line with the catalogue: a merged
// person's faces count for the person it went into, a deleted person's for nobody, and a face
// the user placed goes where the user put it and is never queued for clustering again.
void clusterer_refresh(Clusterer& clusterer, const CatalogueView& view);

}  // namespace quillory::faces
