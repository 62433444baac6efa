#pragma once
// A strict pull reader of CBOR items from bytes that another computer wrote: every length is
// checked against what is left, nesting is bounded, and the reader says exactly which form an
// item was written in, so that a field can refuse a form it does not accept.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace quillory {

// One item's initial byte and argument. `indefinite` for the forms ended by a break.
struct CborHead {
  std::uint8_t initial = 0;
  std::uint8_t major = 0;
  std::uint64_t argument = 0;  // the count, length, value or float bits; 0 when indefinite
  int width = 0;               // following bytes of the argument: 0, 1, 2, 4 or 8
  bool indefinite = false;
};

using CborError = std::string;

class CborReader {
 public:
  static constexpr int kNestingBudget = 255;

  explicit CborReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Result<CborHead, CborError> head();
  // Consumes a break byte when one comes next (the end of an indefinite map or array).
  Result<bool, CborError> take_break();

  // The contents of a text or byte string whose head was read, definite or in chunks; texts
  // must be valid UTF-8.
  Result<std::string, CborError> text_after(const CborHead& head);
  Result<std::vector<std::uint8_t>, CborError> bytes_after(const CborHead& head);

  // Passes over one whole item, whatever it holds.
  Result<CborHead, CborError> skip();
  Status<CborError> skip_after(const CborHead& head);

  // Every map, array, tag and variant body spends one level while it is read.
  Status<CborError> enter();
  void leave() { ++budget_; }

 private:
  Result<std::uint64_t, CborError> big_endian(int width);
  Result<std::string, CborError> string_after(const CborHead& head);

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  int budget_ = kNestingBudget;
};

// "initial byte 0x1a" for messages.
std::string cbor_initial_text(std::uint8_t initial);

}  // namespace quillory
