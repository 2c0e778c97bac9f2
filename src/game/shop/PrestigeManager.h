#pragma once
// The level (0 plains, 1 cave, 2 desert) and the prestige that moves to the next one.
#include <cstdint>

class PrestigeManager {
public:
    static inline int32_t CurrentLevel = 0;
    static void PrestigeGameToNextLevel();
    static void DeleteOldData();
    static void PrestigeMultipliers(int maxCoin, int firstMult, int secondMult);
};
