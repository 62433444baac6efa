#pragma once
// Fractional position keys: the text that orders a manual album's members. Byte order of two
// keys is their order, and a new key always fits before, after or between existing ones, so a
// move rewrites one member's key and travels to other computers as one operation. Keys end in
// a suffix of the computer's device id, so two computers inserting at one place never collide.
//
// A key is an integer part (a head letter that fixes how many base-62 digits follow) and a
// fraction (base-62 digits after a radix point, never ending in 0). Pure functions on ASCII
// text; invalid bounds are treated as absent, nothing fails.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/uuid.h"

namespace quillory {

// "0-9A-Za-z" in ASCII order; a character's digit value is its index.
inline constexpr std::string_view kBase62Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool fractional_key_is_valid(std::string_view key);

// The next or previous integer part of a valid integer part; none past the largest
// ("z" and 26 "z") or below the smallest ("A" and 26 "0").
std::optional<std::string> fractional_increment_integer(std::string_view integer_part);
std::optional<std::string> fractional_decrement_integer(std::string_view integer_part);

// A valid key between the bounds. With no lower bound and the smallest integer part as the
// upper bound no smaller key exists: the key right after that bound is given instead.
std::string fractional_key_between(std::optional<std::string_view> lower, std::optional<std::string_view> upper);

// Four alphabet characters, never "0", from the first four bytes of the device id.
std::array<char, 4> device_key_suffix(const std::array<std::uint8_t, 4>& bytes);

// The key that the membership commands write: between the bounds (after lower when they are
// out of order) and ending in this computer's suffix.
std::string key_between_with_suffix(std::optional<std::string_view> lower, std::optional<std::string_view> upper,
                                    const Uuid& device);

}  // namespace quillory
