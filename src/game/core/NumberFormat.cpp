/*
 * Shortens the digit text of an amount for display and scales amounts by a two-decimal factor. One
 * process-wide notation picks the display form and is read at each call, so a switch shows the
 * next time a text is made. Both forms cut surplus digits and never round up.
 */
#include "game/core/NumberFormat.h"

#include "game/core/GameManager.h"

namespace {
// Suffix by the number of characters: 4-6 "k", 7-9 "M", ... 61-63 "AH".
constexpr const char* kSuffixes[] = {"k", "M", "B",  "T",  "Q",  "S",  "O",  "N",  "D",  "U",
                                     "V", "C", "AA", "AB", "AC", "AD", "AE", "AF", "AG", "AH"};
Notation gNotation = Notation::Suffixes;

// Three significant digits, the rest dropped as the suffixes drop them: "1.23e45".
std::string Scientific(const std::string& number) {
    const bool negative = !number.empty() && number[0] == '-';
    const std::string digits = negative ? number.substr(1) : number;
    if (digits.size() < 4) return number;
    std::string out = negative ? "-" : "";
    out += digits[0];
    out += '.';
    // "12345" gives "1", ".", "23" and the exponent 4: "1.23e4".
    out.append(digits, 1, 2);
    out += 'e' + std::to_string(digits.size() - 1);
    return out;
}
}  // namespace

void SetNotation(Notation n) { gNotation = n; }
Notation CurrentNotation() { return gNotation; }

std::string GameManager::MakeCommaStellen(const std::string& number) {
    if (gNotation == Notation::Scientific) return Scientific(number);
    const size_t n = number.size();
    if (n < 4 || n > 63) return number;
    // Digits before the point, 1 to 3. "1234567" has n = 7, so g = 1 and suffix index 1: "1.23M";
    // "123456" gives g = 3 and index 0: "123.45k". At n = 63 the index is 19, the last suffix.
    const size_t g = (n - 1) % 3 + 1;
    std::string out;
    out.reserve(8);
    out.append(number, 0, g);
    out.push_back('.');
    out.append(number, g, 2);
    out.append(kSuffixes[(n - 4) / 3]);
    return out;
}

// nachkomst counts hundredths: 1.5 is passed as 1 and 50. 7 by 1.15 gives 7 + 105 / 100 = 8.
BigInteger BigIntegerMultiplikator(const BigInteger& number, int vorkomst, int nachkomst) {
    BigInteger a = number * vorkomst;
    BigInteger b = (number * nachkomst) / 100;  // cpp_int division truncates toward zero
    return a + b;
}
