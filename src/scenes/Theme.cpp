#include "scenes/Theme.h"

#include "game/shop/PrestigeManager.h"

const ThemeColors& ThemeFor(int level) {
    static const ThemeColors themes[3] = {
        // plains: bright morning, wood and grass
        {Color::Hex(0x7ec8f0), Color::Hex(0xf6e7c8), Color::Hex(0xa0652d), Color::Hex(0x6cc24a), Color::Hex(0x3b2612),
         Color::Hex(0x5a3515)},
        // cave: dark violet rock, glowing crystals
        {Color::Hex(0x2b2540), Color::Hex(0x3c3458), Color::Hex(0x221d33), Color::Hex(0x5ee1ff), Color::Hex(0xf1ecff),
         Color::Hex(0x8f6bff)},
        // desert: warm sand and stone
        {Color::Hex(0xf39c4a), Color::Hex(0xf7dfae), Color::Hex(0xb5713a), Color::Hex(0xe07b24), Color::Hex(0x4a2a10),
         Color::Hex(0x7a4520)},
    };
    return themes[(level >= 0 && level <= 2) ? level : 0];
}

const ThemeColors& CurrentTheme() { return ThemeFor(PrestigeManager::CurrentLevel); }
