// The play field of the main scene: the catalogue's pictures and definitions, the tap
// block, the coin templates and the tube with its path.
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/UI.h"
#include "game/coins/ButtonsMove.h"
#include "game/coins/CoinTemplates.h"
#include "game/coins/CoinsManager.h"
#include "game/coins/ConboxBehaviour.h"
#include "game/coins/MovementPath.h"
#include "game/coins/PipeScript.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "scenes/SceneParts.h"
#include "services/Log.h"

namespace {

// Asset order of the coin kinds; CoinDesign in the definitions indexes this list.
constexpr const char* kCoinPictureNames[] = {
    "Bronze",       "Silver",  "Gold",        "Diamond", "Amethyst", "Opal",   "Sapphire", "Topaz",        "Ruby",
    "Emerald",      "Rainbow", "Galaxy",      "Glitch",  "Electric", "Atomic", "Ancient",  "Purple-Geode", "Lapis",
    "Orange-Geode", "Quarz",   "Green-Geode", "Mummy",   "Oasis",    "Temple", "Cactus",   "Conspiracy"};

std::vector<std::string> CoinPictures() {
    std::vector<std::string> out;
    for (const char* name : kCoinPictureNames) {
        std::string file(name);
        for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        out.push_back("coins/" + file + ".svg");
    }
    return out;
}

// Empty text when the file cannot be read; the catalogue reports it when it needs it.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Cannot open the coin definitions " + path);
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

GameObject* PathPoint(World& w, GameObject* parent, const std::string& name, Vec3 at) {
    GameObject* p = w.CreateObject(name, parent);
    p->localPosition = at;
    return p;
}

}  // namespace

void BuildPlayField(World& w, MainSceneRefs& refs) {
    if (auto* cm = refs.controller ? refs.controller->GetComponent<CoinsManager>() : nullptr) {
        // The definitions do not change while the game runs: read them once, not at every
        // return to the main scene.
        static std::string cachedPath, cachedText;
        const std::string path = w.platform().assetsDir + "/coins.json";
        if (cachedPath != path || cachedText.empty()) {
            cachedText = ReadText(path);
            cachedPath = path;
        }
        cm->CoinsData = cachedText;
        cm->Sprites = CoinPictures();
    }

    GameObject* block = w.CreateObject(object::Block);
    block->localPosition = {0, 0, 0};
    block->localScale = {ConboxBehaviour::kRestingScale, ConboxBehaviour::kRestingScale, 0};
    auto* sr = block->AddComponent<SpriteRenderer>();
    sr->sprite = "block/plains.svg";
    sr->size = {7.5f, 7.5f};  // 2.6 world units at the resting scale
    sr->sortingOrder = 5;
    block->AddComponent<Collider2D>()->size = {7.5f, 7.5f};
    auto* box = block->AddComponent<ConboxBehaviour>();
    box->Coin = MakeFlyingCoinTemplate();
    box->ButtonShop = refs.buttonShop;
    box->ButtonIdle = refs.buttonIdle;
    box->ButtonBoost = refs.buttonBoost;
    box->ButtonSettings = refs.buttonSettings;
    for (GameObject* button : {refs.buttonShop, refs.buttonIdle, refs.buttonBoost, refs.buttonSettings})
        if (button) button->AddComponent<ButtonsMove>();

    if (GameManager* gm = refs.gm) {
        gm->Coin = MakeFlyingCoinTemplate();
        gm->WingCoin = MakeWingCoinTemplate();
    }
    BuildMainTube(w);
}

void BuildMainTube(World& w) {
    GameObject* tube = w.CreateObject("Tube");
    tube->localPosition = {2.1f, 4.1f, 0};
    auto* picture = tube->AddComponent<SpriteRenderer>();
    picture->sprite = "tubes/tube1.svg";
    picture->size = {0.42f, 2.4f};
    picture->sortingOrder = 8;
    tube->AddComponent<PipeScript>()->thisRenderer = picture;

    // Coins enter above the screen, run down the tube, and past its mouth either fall
    // (main scene) or keep going straight out of the field.
    GameObject* finish = w.CreateObject("TubePath");
    finish->tag = tag::Finish;
    auto* path = finish->AddComponent<MovementPath>();
    path->PathType = PathTypes::linear;
    path->PathSequence = {PathPoint(w, finish, "TubeTop", {2.1f, 5.6f, 0}),
                          PathPoint(w, finish, "TubeMouth", {2.1f, 2.8f, 0}),
                          PathPoint(w, finish, "BelowField", {2.1f, -6.0f, 0})};
}
