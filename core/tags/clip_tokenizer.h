#pragma once
// The text tokenizer of the scene model's text encoder: CLIP's byte-level byte-pair encoding over
// its published merges. A text is normalised (NFC, runs of white space as one space, trimmed,
// lower case), split into words and punctuation, each piece's UTF-8 bytes spelled in CLIP's
// printable byte alphabet and merged pair by pair in the merges' rank order, the last symbol of a
// piece marked as a word's end. Ids: the 256 byte symbols, the same with the end mark, one per
// merge, then the start mark 49406 and the end mark 49407.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/result.h"

namespace quillory {

inline constexpr std::int64_t kClipStartOfText = 49406;
inline constexpr std::int64_t kClipEndOfText = 49407;
// The text encoder's input length: a prompt's ids, marks included, padded with 0 to this.
inline constexpr std::size_t kClipContext = 77;

class ClipTokenizer {
 public:
  // `merges`: the merges file's text, a header line and then one "first second" pair a line; the
  // first 48,894 pairs are used, as CLIP's own tokenizer does. Fails for a file with fewer.
  static Result<ClipTokenizer, std::string> from_merges(std::string_view merges);

  // The ids of the text between the start and the end mark.
  std::vector<std::int64_t> encode(std::string_view text) const;

 private:
  ClipTokenizer() = default;
  std::vector<std::string> bpe(const std::string& piece) const;

  std::unordered_map<std::string, std::int64_t> ids_;    // symbol -> id
  std::unordered_map<std::string, std::size_t> ranks_;  // "first second" -> merge rank
  std::vector<std::string> byte_symbols_;               // byte -> its printable symbol (UTF-8)
};

// The tokenizer over the merges the program carries, made on first use and kept.
const ClipTokenizer& builtin_clip_tokenizer();
// The text the program's merges were read from, for the label vectors' version.
std::string_view builtin_clip_merges();

}  // namespace quillory
