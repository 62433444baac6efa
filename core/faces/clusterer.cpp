#include "core/faces/clusterer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "core/faces/face_models.h"

namespace quillory::faces {

namespace {

// The linking's products hold at most this many similarities at once (16 MiB), in blocks of at
// most this many rows, large enough for the product to run at the BLAS's speed.
constexpr std::size_t kLinkBlockValues = std::size_t{4} << 20;
constexpr std::size_t kLinkBlockRows = 256;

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

void push_anchor(Clusterer& clusterer, std::span<const float> embedding, const Uuid& person, const Uuid& face) {
  clusterer.anchor_embeddings.push(embedding);
  clusterer.anchor_persons.push_back(person);
  clusterer.anchor_faces.push_back(face);
}

template <class T>
void keep_flagged(std::vector<T>& items, const std::vector<bool>& kept) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < items.size(); ++from) {
    if (kept[from]) items[to++] = std::move(items[from]);
  }
  items.resize(to);
}

// The person a face now counts for: the user's choice first, then where merges lead.
std::optional<Uuid> person_now(const CatalogueView& view, const Uuid& face, const Uuid& person) {
  if (const auto chosen = view.chosen_by_user.find(face); chosen != view.chosen_by_user.end()) {
    if (!chosen->second) return std::nullopt;
    return person_graph_resolve(view.people, *chosen->second);
  }
  return person_graph_resolve(view.people, person);
}

// Offered in the anchors' order, the k most similar are kept, most similar first; after every
// entry at least as similar, so an earlier anchor wins a tie.
void keep_best(std::vector<Vote>& best, std::size_t k, Vote offered) {
  if (best.size() == k && !ranks_above(offered.similarity, best.back().similarity)) return;
  const auto at = std::partition_point(best.begin(), best.end(),
                                       [&](const Vote& vote) { return !ranks_above(offered.similarity, vote.similarity); });
  best.insert(at, offered);
  if (best.size() > k) best.pop_back();
}

// The k best among the first `anchors` anchors.
std::vector<Vote> best_anchors(const Clusterer& clusterer, std::size_t anchors, std::span<const float> embedding) {
  std::vector<float> similarities(anchors);
  embedding_dots(clusterer.anchor_embeddings, embedding, similarities);
  std::vector<Vote> best;
  best.reserve(clusterer.settings.k + 1);
  for (std::size_t i = 0; i < anchors; ++i) {
    keep_best(best, clusterer.settings.k, Vote{similarities[i], &clusterer.anchor_persons[i]});
  }
  return best;
}

// The person the best anchors elect: the most similar person at or above the floor, when the
// next person is at least the margin behind.
std::optional<Uuid> elected(const ClusterSettings& settings, const std::vector<Vote>& best) {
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

// A similarity to a face placed earlier in the same clustering, by its place among them.
struct Earlier {
  float similarity;
  std::size_t placed;
};

// For each face to be placed (rows in the order they will become anchors, `group_start[i]` the
// position of the first face of row i's group), those before its group whose similarity reaches
// the vote floor: only they can vote, and a face below it can displace none that does. The k
// best of them, in their order, so that each counts as the anchor it will be.
std::vector<std::vector<Earlier>> earlier_votes(const ClusterSettings& settings, const EmbeddingRows& rows,
                                                const std::vector<std::size_t>& group_start) {
  const std::size_t n = rows.size();
  std::vector<std::vector<Earlier>> out(n);
  if (n == 0 || settings.k == 0) return out;
  const std::size_t block = std::clamp<std::size_t>(kLinkBlockValues / n, 1, kLinkBlockRows);
  std::vector<float> similarities;
  for (std::size_t first = 0; first < n; first += block) {
    const std::size_t last = std::min(n, first + block);
    similarities.resize((last - first) * last);
    embedding_products(rows, first, last, similarities);
    for (std::size_t u = first; u < last; ++u) {
      const float* row = similarities.data() + (u - first) * last;
      std::vector<Earlier>& kept = out[u];
      for (std::size_t w = 0; w < group_start[u]; ++w) {
        if (!(row[w] >= settings.vote_floor)) continue;
        kept.push_back({row[w], w});
      }
      // The k best, most similar first and the earlier first on a tie, then back in their order.
      std::stable_sort(kept.begin(), kept.end(), [](const Earlier& a, const Earlier& b) { return a.similarity > b.similarity; });
      if (kept.size() > settings.k) kept.resize(settings.k);
      std::sort(kept.begin(), kept.end(), [](const Earlier& a, const Earlier& b) { return a.placed < b.placed; });
    }
  }
  return out;
}

}  // namespace

void clusterer_add_anchor(Clusterer& clusterer, const ClusterAnchor& anchor) {
  push_anchor(clusterer, anchor.embedding, anchor.person, anchor.face);
}

Status<std::string> clusterer_add(Clusterer& clusterer, const Uuid& face, std::span<const float> embedding) {
  if (embedding.size() != kEmbeddingDim) {
    return make_unexpected("embedding dimension mismatch: expected " + std::to_string(kEmbeddingDim) + ", got " +
                           std::to_string(embedding.size()));
  }
  if (const auto person = clusterer_suggest(clusterer, embedding)) {
    push_anchor(clusterer, embedding, *person, face);
    clusterer.assignments.push_back({false, face, *person});
  } else {
    clusterer.pending_embeddings.push(embedding);
    clusterer.pending_faces.push_back(face);
  }
  return {};
}

std::optional<Uuid> clusterer_suggest(const Clusterer& clusterer, std::span<const float> embedding) {
  const std::size_t n = clusterer.anchor_persons.size();
  if (n == 0 || clusterer.settings.k == 0 || embedding.size() != kEmbeddingDim) return std::nullopt;
  return elected(clusterer.settings, best_anchors(clusterer, n, embedding));
}

std::size_t clusterer_cluster_pending(Clusterer& clusterer) {
  const std::size_t n = clusterer.pending_faces.size();
  if (n == 0) return 0;
  std::vector<std::size_t>& parents = clusterer.parents;
  for (std::size_t i = parents.size(); i < n; ++i) parents.push_back(i);
  // The new faces against those before them, a block of rows at a time in one product, then
  // linked in the same order as one face after another.
  const std::size_t block = std::clamp<std::size_t>(kLinkBlockValues / n, 1, kLinkBlockRows);
  std::vector<float> similarities;
  for (std::size_t first = clusterer.processed; first < n; first += block) {
    const std::size_t last = std::min(n, first + block);
    similarities.resize((last - first) * last);
    embedding_products(clusterer.pending_embeddings, first, last, similarities);
    for (std::size_t u = first; u < last; ++u) {
      const float* earlier = similarities.data() + (u - first) * last;
      for (std::size_t w = 0; w < u; ++w) {
        if (!(earlier[w] >= clusterer.settings.link_threshold)) continue;
        const std::size_t ru = root_of(parents, u);
        const std::size_t rw = root_of(parents, w);
        if (ru != rw) parents[ru] = rw;
      }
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
  // Every group large enough is placed, in this order, each face becoming an anchor: which
  // faces come before a group is known now, so their similarities to it are one product too,
  // and each member is compared one by one only with the anchors there were before.
  std::vector<std::size_t> placing;
  std::vector<std::size_t> group_start;
  for (std::size_t root : order) {
    const std::vector<std::size_t>& members = by_root[root];
    if (members.size() < clusterer.settings.min_group) continue;
    const std::size_t start = placing.size();
    for (std::size_t member : members) {
      placing.push_back(member);
      group_start.push_back(start);
    }
  }
  EmbeddingRows placing_rows;
  for (std::size_t member : placing) placing_rows.push(clusterer.pending_embeddings.row(member));
  const std::vector<std::vector<Earlier>> earlier = earlier_votes(clusterer.settings, placing_rows, group_start);
  const std::size_t anchors_before = clusterer.anchor_persons.size();

  std::vector<bool> placed(n, false);
  std::size_t placed_count = 0;
  for (std::size_t at = 0; at < placing.size();) {
    const std::size_t start = at;
    std::optional<Uuid> person;
    for (; at < placing.size() && group_start[at] == start && !person; ++at) {
      if (clusterer.settings.k == 0) continue;
      std::vector<Vote> best = best_anchors(clusterer, anchors_before, placing_rows.row(at));
      for (const Earlier& vote : earlier[at]) {
        keep_best(best, clusterer.settings.k, Vote{vote.similarity, &clusterer.anchor_persons[anchors_before + vote.placed]});
      }
      person = elected(clusterer.settings, best);
    }
    while (at < placing.size() && group_start[at] == start) ++at;
    std::vector<std::size_t> members(placing.begin() + static_cast<std::ptrdiff_t>(start),
                                     placing.begin() + static_cast<std::ptrdiff_t>(at));
    const bool created = !person;
    if (created) person = Uuid::new_v4();
    for (std::size_t i = 0; i < members.size(); ++i) {
      const Uuid& face = clusterer.pending_faces[members[i]];
      push_anchor(clusterer, clusterer.pending_embeddings.row(members[i]), *person, face);
      clusterer.assignments.push_back({created && i == 0, face, *person});
      placed[members[i]] = true;
      ++placed_count;
    }
  }

  std::vector<bool> remaining(n);
  std::vector<std::size_t> new_position(n, 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    remaining[i] = !placed[i];
    if (remaining[i]) new_position[i] = kept++;
  }
  std::vector<std::size_t> new_parents;
  for (std::size_t i = 0; i < n; ++i) {
    if (remaining[i]) new_parents.push_back(new_position[root_of(parents, i)]);
  }
  clusterer.pending_embeddings.keep(remaining);
  keep_flagged(clusterer.pending_faces, remaining);
  clusterer.parents = std::move(new_parents);
  clusterer.processed = kept;
  return placed_count;
}

void clusterer_refresh(Clusterer& clusterer, const CatalogueView& view) {
  std::vector<bool> kept(clusterer.anchor_persons.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto person = person_now(view, clusterer.anchor_faces[i], clusterer.anchor_persons[i]);
    kept[i] = person.has_value();
    if (person) clusterer.anchor_persons[i] = *person;
  }
  clusterer.anchor_embeddings.keep(kept);
  keep_flagged(clusterer.anchor_persons, kept);
  keep_flagged(clusterer.anchor_faces, kept);

  // A waiting face the user placed becomes an anchor of that person.
  std::vector<bool> waiting(clusterer.pending_faces.size(), true);
  bool placed_by_user = false;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    const auto chosen = view.chosen_by_user.find(clusterer.pending_faces[i]);
    if (chosen == view.chosen_by_user.end()) continue;
    waiting[i] = false;
    placed_by_user = true;
    if (const auto person = person_now(view, chosen->first, Uuid{})) {
      push_anchor(clusterer, clusterer.pending_embeddings.row(i), *person, chosen->first);
    }
  }
  if (placed_by_user) {
    clusterer.pending_embeddings.keep(waiting);
    keep_flagged(clusterer.pending_faces, waiting);
    // Linked again from the start: the links of the faces that left are gone with them.
    clusterer.parents.clear();
    clusterer.processed = 0;
  }

  // Queued decisions: the user's choice wins, and a person created here keeps its row on the
  // first of its faces that is still written. Merges are followed when they are written.
  std::unordered_set<Uuid, UuidHash> created;
  std::vector<ClusterAssignment> queued;
  for (const ClusterAssignment& assignment : clusterer.assignments) {
    if (assignment.new_person) created.insert(assignment.person_id);
    if (view.chosen_by_user.contains(assignment.face_id)) continue;
    const bool first_of_new = created.erase(assignment.person_id) > 0;
    queued.push_back({first_of_new, assignment.face_id, assignment.person_id});
  }
  clusterer.assignments = std::move(queued);
}

}  // namespace quillory::faces
