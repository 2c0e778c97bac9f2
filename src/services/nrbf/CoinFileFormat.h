#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/Result.h"
#include "services/nrbf/SaveLibrary.h"

// One kind of coin. Worth-like fields are decimal text because they grow far
// past 64 bits; the game does the big-number arithmetic.
struct Coin {
    std::string Name;
    int32_t Chance = 0;
    std::string Worth, BaseWorth, UpgradeWorth, UpgradeChance;
    int32_t CoinDesign = 0;

    bool operator==(const Coin&) const = default;
};

// Contents of the coin save file: every coin kind and its upgrade state.
struct SaveObjectCoin {
    std::vector<Coin> CoinsData;

    bool operator==(const SaveObjectCoin&) const = default;
};

// Writes the coin file as .NET's BinaryFormatter would for the same classes.
// Object ids: root 1, library 2, array 3, coins 4..3+n in element order, then
// each string a fresh id in the order written.
std::vector<uint8_t> EncodeSaveObjectCoin(const SaveObjectCoin& save);

// Accepts any well-formed stream of this graph (ids, inline or referenced
// values and library name may differ). A null CoinsData reads as no coins.
// A well-formed stream whose root is another class fails with ErrorKind::WrongKind (the
// game treats it like a missing file); anything else wrong is ErrorKind::Malformed.
Result<SaveObjectCoin> DecodeSaveObjectCoin(std::span<const uint8_t> bytes);
