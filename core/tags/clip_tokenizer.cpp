#include "core/tags/clip_tokenizer.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <limits>

#include "core/base/panic.h"

namespace quillory::tag_data {
extern const unsigned char clip_merges_txt[];
extern const std::size_t clip_merges_txt_size;
}  // namespace quillory::tag_data

namespace quillory {

namespace {

// 49,152 tokens less the 256 byte symbols and the two marks.
constexpr std::size_t kKeptMerges = 49152 - 256 - 2;
constexpr std::string_view kWordEnd = "</w>";
constexpr std::string_view kStartMark = "<|startoftext|>";
constexpr std::string_view kEndMark = "<|endoftext|>";

// CLIP's word splitting, as its reference tokenizer writes it (case-insensitive there too).
constexpr char16_t kPieces[] =
    u"<\\|startoftext\\|>|<\\|endoftext\\|>|'s|'t|'re|'ve|'m|'ll|'d|[\\p{L}]+|[\\p{N}]|[^\\s\\p{L}\\p{N}]+";
// What the reference collapses as white space (Python's: the property, and the separators U+001C
// to U+001F).
constexpr char16_t kWhiteSpace[] = u"[\\p{White_Space}\\x{1C}-\\x{1F}]+";

std::string utf8_of(const icu::UnicodeString& text) {
  std::string bytes;
  return text.toUTF8String(bytes);
}

std::string utf8_of(char32_t code_point) { return utf8_of(icu::UnicodeString(static_cast<UChar32>(code_point))); }

// The printable stand-in of every byte, in CLIP's order: the printable Latin-1 bytes
// stand for themselves, the others for 256, 257, ... in byte order.
std::vector<std::pair<std::uint8_t, char32_t>> byte_alphabet() {
  std::vector<std::pair<std::uint8_t, char32_t>> alphabet;
  const auto printable = [](int b) { return (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF); };
  for (int b = 0; b < 256; ++b) {
    if (printable(b)) alphabet.emplace_back(static_cast<std::uint8_t>(b), static_cast<char32_t>(b));
  }
  char32_t extra = 256;
  for (int b = 0; b < 256; ++b) {
    if (!printable(b)) alphabet.emplace_back(static_cast<std::uint8_t>(b), extra++);
  }
  return alphabet;
}

// One compiled pattern per thread: ICU's matchers are not shared between threads.
icu::RegexMatcher& matcher(const char16_t* pattern, std::uint32_t flags) {
  thread_local std::unordered_map<const char16_t*, std::unique_ptr<icu::RegexMatcher>> compiled;
  std::unique_ptr<icu::RegexMatcher>& slot = compiled[pattern];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot = std::make_unique<icu::RegexMatcher>(icu::UnicodeString(pattern), flags, status);
    if (U_FAILURE(status)) panic(std::string("the tokenizer's pattern does not compile: ") + u_errorName(status));
  }
  return *slot;
}

// NFC, white space collapsed and trimmed, lower case.
icu::UnicodeString cleaned(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString normal = icu::Normalizer2::getNFCInstance(status)->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))), status);
  if (U_FAILURE(status)) panic(std::string("NFC normalisation failed: ") + u_errorName(status));
  icu::RegexMatcher& spaces = matcher(kWhiteSpace, 0);
  spaces.reset(normal);
  icu::UnicodeString collapsed = spaces.replaceAll(icu::UnicodeString(u" "), status);
  if (U_FAILURE(status)) panic(std::string("white space collapse failed: ") + u_errorName(status));
  collapsed.trim();
  return collapsed.toLower(icu::Locale::getRoot());
}

}  // namespace

Result<ClipTokenizer, std::string> ClipTokenizer::from_merges(std::string_view merges) {
  ClipTokenizer tokenizer;
  const auto alphabet = byte_alphabet();
  tokenizer.byte_symbols_.resize(256);
  std::int64_t id = 0;
  for (const auto& [byte, code_point] : alphabet) {
    tokenizer.byte_symbols_[byte] = utf8_of(code_point);
    tokenizer.ids_[tokenizer.byte_symbols_[byte]] = id++;
  }
  for (const auto& [byte, code_point] : alphabet) tokenizer.ids_[utf8_of(code_point) + std::string(kWordEnd)] = id++;

  std::size_t at = merges.find('\n');  // the header line
  for (std::size_t rank = 0; rank < kKeptMerges; ++rank) {
    if (at == std::string_view::npos || at + 1 == merges.size()) {
      return make_unexpected("the merges hold " + std::to_string(rank) + " pairs, not " + std::to_string(kKeptMerges));
    }
    const std::size_t begin = at + 1;
    at = merges.find('\n', begin);
    const std::string_view line = merges.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0 || space + 1 == line.size()) {
      return make_unexpected("merge " + std::to_string(rank + 1) + " is not a pair: " + std::string(line));
    }
    tokenizer.ranks_.emplace(std::string(line), rank);
    // A later entry of the same symbol takes the id, as in the reference's vocabulary.
    tokenizer.ids_[std::string(line.substr(0, space)) + std::string(line.substr(space + 1))] = id++;
  }
  tokenizer.ids_[std::string(kStartMark)] = kClipStartOfText;
  tokenizer.ids_[std::string(kEndMark)] = kClipEndOfText;
  return tokenizer;
}

std::vector<std::string> ClipTokenizer::bpe(const std::string& piece) const {
  std::vector<std::string> word;
  for (const char c : piece) word.push_back(byte_symbols_[static_cast<std::uint8_t>(c)]);
  if (word.empty()) return word;
  word.back() += kWordEnd;
  for (;;) {
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::size_t best_at = 0;
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
      auto rank = ranks_.find(word[i] + ' ' + word[i + 1]);
      if (rank != ranks_.end() && rank->second < best) {
        best = rank->second;
        best_at = i;
      }
    }
    if (best == std::numeric_limits<std::size_t>::max()) return word;
    const std::string first = word[best_at];
    const std::string second = word[best_at + 1];
    std::vector<std::string> merged;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (i + 1 < word.size() && word[i] == first && word[i + 1] == second) {
        merged.push_back(first + second);
        ++i;
      } else {
        merged.push_back(word[i]);
      }
    }
    word = std::move(merged);
  }
}

std::vector<std::int64_t> ClipTokenizer::encode(std::string_view text) const {
  std::vector<std::int64_t> tokens{kClipStartOfText};
  const icu::UnicodeString clean = cleaned(text);
  icu::RegexMatcher& pieces = matcher(kPieces, UREGEX_CASE_INSENSITIVE);
  pieces.reset(clean);
  UErrorCode status = U_ZERO_ERROR;
  while (pieces.find()) {
    const std::string piece = utf8_of(pieces.group(status));
    if (U_FAILURE(status)) panic(std::string("the tokenizer's match failed: ") + u_errorName(status));
    const bool mark = piece == kStartMark || piece == kEndMark;
    for (const std::string& symbol : mark ? std::vector<std::string>{piece} : bpe(piece)) {
      auto found = ids_.find(symbol);
      // Every symbol BPE can make is a byte symbol or a merge's: a miss is a defect of the merges.
      if (found == ids_.end()) panic("the CLIP merges have no id for the symbol " + symbol);
      tokens.push_back(found->second);
    }
  }
  tokens.push_back(kClipEndOfText);
  return tokens;
}

std::string_view builtin_clip_merges() {
  return {reinterpret_cast<const char*>(tag_data::clip_merges_txt), tag_data::clip_merges_txt_size};
}

const ClipTokenizer& builtin_clip_tokenizer() {
  static const auto tokenizer = ClipTokenizer::from_merges(builtin_clip_merges());
  if (!tokenizer) panic("the built-in CLIP merges do not parse: " + tokenizer.error());
  return *tokenizer;
}

}  // namespace quillory
