#pragma once
// The game's money type: an exact, arbitrary-precision signed integer, with the
// text and floating-point conversions every amount goes through.
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using BigInteger = boost::multiprecision::cpp_int;

namespace bigint {

/// Decimal text: digits without grouping or leading zeros, "-" in front of negatives.
std::string ToText(const BigInteger& v);

/// The longest amount the game reads, in digits. Real amounts stay far below; a longer
/// text is damage (its conversions would take seconds a frame).
inline constexpr size_t kMaxDigits = 10000;

/// Parses the decimal text form; nullopt on anything else (empty, spaces, "+", letters,
/// more than kMaxDigits digits).
std::optional<BigInteger> Parse(std::string_view text);

/// Nearest double; values beyond the range become +/- infinity.
double ToDouble(const BigInteger& v);

/// Nearest float (through double, as the game's tube speed and bars do); beyond range: infinity.
float ToFloat(const BigInteger& v);

}  // namespace bigint
