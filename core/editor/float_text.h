#pragma once
// Decimal text of 32-bit floats: always the shortest digits that read back to the same float.
#include <string>

namespace quillory {

// The edit stack's canonical form: plain notation with at least one digit after the point when
// the first significant digit's exponent lies in -6..12 (0.000001, 1.0, 1000000000000.0), else
// exponent notation (1e-7, 1.5e+13); 0.0 and -0.0; NaN and the infinities as null.
std::string float_canonical_text(float value);

// Plain notation without a forced fraction, for messages: 50, 45.5, 0.0001, NaN, inf.
std::string float_plain_text(float value);

}  // namespace quillory
