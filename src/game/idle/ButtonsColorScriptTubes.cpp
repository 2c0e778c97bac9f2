/*
 * Each frame finds the watched tube's price and type, then sets the button's caption and sprite by
 * comparing that type with Röhrentype, the tube level owned.
 */
#include "game/idle/ButtonsColorScriptTubes.h"

#include "game/core/GameManager.h"

void ButtonsColorScriptTubes::Update(float) {
    using G = GameManager;
    struct Tube {
        const char* name;
        int32_t type;
        const BigInteger* price;
    };
    const Tube tubes[] = {{"RedTube", 2, &G::TubeOnePrice},         {"HyperTube", 3, &G::TubeTwoPrice},
                          {"LightningTube", 4, &G::TubeThreePrice}, {"SuperSonicTube", 5, &G::TubeFourPrice},
                          {"NuclearTube", 6, &G::TubeFivePrice},    {"CrystalTube", 7, &G::TubeSixPrice},
                          {"QuickSandTube", 8, &G::TubeSevenPrice}};
    for (const Tube& t : tubes)
        if (NameToLookAt == t.name) {
            ammountneeded = *t.price;
            TubeType = t.type;
            break;
        }

    Image* image = ButtonImage.get();
    Label* caption = Schrift.get();
    if (!image) return;
    auto look = [&](const char* text, const std::string& sprite) {
        if (caption) caption->text = text;
        image->sprite = sprite;
    };
    // BUY and BOUGHT share the green sprite, so only the caption tells whether a purchase has been
    // shown yet.
    const bool captionBought = caption && caption->text == "BOUGHT";
    // Only the next tube turns green for buying. At Röhrentype 2, type 3 can; type 4 with enough
    // coins matches no branch and keeps its look.
    if (G::Coins >= ammountneeded && image->sprite != GreenButton && TubeType == G::Röhrentype + 1)
        look("BUY", GreenButton);
    else if (G::Coins < ammountneeded && image->sprite != RedButton && G::Röhrentype < TubeType)
        look("BUY", RedButton);
    else if (G::Röhrentype >= TubeType && !(image->sprite == GreenButton && captionBought))
        look("BOUGHT", GreenButton);
}
