#include "core/faces/clusterer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/faces/face_models.h"

namespace quillory::faces {

namespace {

struct Vote {
  float similarity;
  const Uuid* person;
};

// IEEE order with a similarity that is not a number below every number.
bool ranks_above(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

std::size_t root_of(std::vector<std::size_t>& parents, std::size_t node) {
  while (parents[node] != node) {
    parents[node] = parents[parents[node]];
    node = parents[node];
  }
  return node;
}

}  // namespace

float embedding_similarity(std::span<const float> a, std::span<const float> b) {
  if (a.size() != b.size() || a.empty()) return 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

Status<std::string> clusterer_add(Clusterer& clusterer, const Uuid& face, std::span<const float> embedding) {
  if (embedding.size() != kEmbeddingDim) {
    return make_unexpected("embedding dimension mismatch: expected " + std::to_string(kEmbeddingDim) + ", got " +
                           std::to_string(embedding.size()));
  }
  std::vector<float> copy(embedding.begin(), embedding.end());
  if (const auto person = clusterer_suggest(clusterer, copy)) {
    clusterer.anchors.push_back({std::move(copy), *person});
    clusterer.assignments.push_back({false, face, *person});
  } else {
    clusterer.pending.push_back({std::move(copy), face});
  }
  return {};
}

std::optional<Uuid> clusterer_suggest(const Clusterer& clusterer, std::span<const float> embedding) {
  const ClusterSettings& settings = clusterer.settings;
  if (clusterer.anchors.empty() || settings.k == 0) return std::nullopt;
  std::vector<Vote> best;
  best.reserve(settings.k + 1);
  for (const Clusterer::Anchor& anchor : clusterer.anchors) {
    const float similarity = embedding_similarity(anchor.embedding, embedding);
    // After every entry at least as similar, so an earlier anchor wins a tie.
    const auto at = std::partition_point(best.begin(), best.end(),
                                         [&](const Vote& vote) { return !ranks_above(similarity, vote.similarity); });
    if (static_cast<std::size_t>(at - best.begin()) >= settings.k) continue;
    best.insert(at, Vote{similarity, &anchor.person});
    if (best.size() > settings.k) best.pop_back();
  }
  std::vector<Vote> persons;
  for (const Vote& vote : best) {
    if (settings.vote_floor > vote.similarity || std::isnan(vote.similarity)) continue;
    const bool counted = std::any_of(persons.begin(), persons.end(),
                                     [&](const Vote& seen) { return *seen.person == *vote.person; });
    if (!counted) persons.push_back(vote);
  }
  if (persons.empty()) return std::nullopt;
  const float first = persons[0].similarity;
  const float second = persons.size() > 1 ? persons[1].similarity : 0.0f;
  if (settings.margin > first - second) return std::nullopt;
  return *persons[0].person;
}

std::size_t clusterer_cluster_pending(Clusterer& clusterer) {
  const std::size_t n = clusterer.pending.size();
  if (n == 0) return 0;
  std::vector<std::size_t>& parents = clusterer.parents;
  for (std::size_t i = parents.size(); i < n; ++i) parents.push_back(i);
  for (std::size_t u = clusterer.processed; u < n; ++u) {
    for (std::size_t w = 0; w < u; ++w) {
      if (!(embedding_similarity(clusterer.pending[u].embedding, clusterer.pending[w].embedding) >=
            clusterer.settings.link_threshold)) {
        continue;
      }
      const std::size_t ru = root_of(parents, u);
      const std::size_t rw = root_of(parents, w);
      if (ru != rw) parents[ru] = rw;
    }
  }
  clusterer.processed = n;

  // Groups keyed by root, taken in the order of their smallest member.
  std::map<std::size_t, std::vector<std::size_t>> by_root;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t root = root_of(parents, i);
    auto [entry, inserted] = by_root.try_emplace(root);
    if (inserted) order.push_back(root);
    entry->second.push_back(i);
  }
  std::vector<bool> placed(n, false);
  std::size_t placed_count = 0;
  for (std::size_t root : order) {
    const std::vector<std::size_t>& members = by_root[root];
    if (members.size() < clusterer.settings.min_group) continue;
    std::optional<Uuid> person;
    for (std::size_t member : members) {
      person = clusterer_suggest(clusterer, clusterer.pending[member].embedding);
      if (person) break;
    }
    const bool created = !person;
    if (created) person = Uuid::new_v4();
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Clusterer::Pending& face = clusterer.pending[members[i]];
      clusterer.anchors.push_back({face.embedding, *person});
      clusterer.assignments.push_back({created && i == 0, face.face, *person});
      placed[members[i]] = true;
      ++placed_count;
    }
  }

  std::vector<Clusterer::Pending> remaining;
  std::vector<std::size_t> new_position(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    new_position[i] = remaining.size();
    remaining.push_back(std::move(clusterer.pending[i]));
  }
  std::vector<std::size_t> new_parents;
  for (std::size_t i = 0; i < n; ++i) {
    if (!placed[i]) new_parents.push_back(new_position[root_of(parents, i)]);
  }
  clusterer.pending = std::move(remaining);
  clusterer.parents = std::move(new_parents);
  clusterer.processed = clusterer.pending.size();
  return placed_count;
}

}  // namespace quillory::faces
