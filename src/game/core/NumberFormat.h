#pragma once
// Multiplying an amount by a factor with two decimals, dropping the fraction: every
// price growth and the prestige scaling go through it.
#include "services/BigInt.h"

/// number x vorkomst + (number x nachkomst) / 100, the division truncating toward zero.
BigInteger BigIntegerMultiplikator(const BigInteger& number, int vorkomst, int nachkomst);
