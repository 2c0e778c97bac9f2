#include "services/BigInt.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace bigint {

std::string ToText(const BigInteger& v) { return v.str(); }

std::optional<BigInteger> Parse(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= text.size() || text.size() - i > kMaxDigits) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    // Build from chunks of 18 digits: far faster than digit by digit on long values.
    BigInteger result = 0;
    size_t k = i;
    while (k < text.size()) {
        size_t n = std::min<size_t>(18, text.size() - k);
        uint64_t chunk = 0, scale = 1;
        for (size_t j = 0; j < n; ++j) {
            chunk = chunk * 10 + uint64_t(text[k + j] - '0');
            scale *= 10;
        }
        result = result * scale + chunk;
        k += n;
    }
    if (negative) result = -result;
    return result;
}

double ToDouble(const BigInteger& v) {
    // Whole numbers that fit 64 bits convert exactly-rounded directly; longer ones go through
    // their decimal text, which strtod rounds to the nearest double (infinity past the range).
    if (v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max())
        return static_cast<double>(v.convert_to<int64_t>());
    return std::strtod(v.str().c_str(), nullptr);
}

float ToFloat(const BigInteger& v) {
    double d = ToDouble(v);
    if (std::isinf(d)) return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

}  // namespace bigint
