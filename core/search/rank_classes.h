#pragma once
// Matches grouped by their class key (an entry's size and phrase instance counts). The listing
// adds one match per row, so the table is probed linearly in a flat array rather than through
// the nodes of a standard map.
#include <cstdint>
#include <utility>
#include <vector>

namespace quillory {

class RankClasses {
 public:
  using Entry = std::pair<std::uint64_t, std::vector<std::int64_t>>;

  void add(std::uint64_t key, std::int64_t rowid) { rowids_of(key).push_back(rowid); }
  void add_all(std::uint64_t key, const std::vector<std::int64_t>& rowids) {
    std::vector<std::int64_t>& into = rowids_of(key);
    into.insert(into.end(), rowids.begin(), rowids.end());
  }
  std::size_t size() const { return entries_.size(); }
  std::vector<Entry>& entries() { return entries_; }

 private:
  std::vector<std::int64_t>& rowids_of(std::uint64_t key) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    for (std::size_t at = slot_of(key);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == 0) {
        entries_.emplace_back(key, std::vector<std::int64_t>());
        slots_[at] = static_cast<std::uint32_t>(entries_.size());
        return entries_.back().second;
      }
      Entry& entry = entries_[slots_[at] - 1];
      if (entry.first == key) return entry.second;
    }
  }
  std::size_t slot_of(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void grow() {
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t at = slot_of(entries_[i].first);
      while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // an entry's index + 1; 0 is free
  int shift_ = 64;
};

}  // namespace quillory
