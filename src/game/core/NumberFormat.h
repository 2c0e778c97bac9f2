#pragma once
// Multiplying an amount by a factor with two decimals, dropping the fraction: every
// price growth and the prestige scaling go through it.
#include "services/BigInt.h"

/// number x vorkomst + (number x nachkomst) / 100, the division truncating toward zero.
BigInteger BigIntegerMultiplikator(const BigInteger& number, int vorkomst, int nachkomst);

/// How amounts are shown: the game's own suffixes ("1.23M", the default) or scientific
/// ("1.23e6"). This machine's choice (Options), applied to every amount the game shows.
enum class Notation { Suffixes, Scientific };
void SetNotation(Notation n);
Notation CurrentNotation();
