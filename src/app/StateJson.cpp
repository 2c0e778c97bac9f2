/*
 * Builds one JSON snapshot of the running game. GameStateJson creates the object and hands it by
 * reference through a row of helpers, which add their own keys to it and return nothing. They read
 * from static entry points such as GameManager::Controller() and from lookups in the World by tag,
 * name or component. Lookups that find nothing are tolerated: depending on the helper, the key is
 * then left out or holds false or an empty container, so a reader must accept both forms.
 */
#include "app/StateJson.h"

#include <cmath>
#include <cstdio>

#include "engine/UI.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/CoinsManager.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/SaveTransfer.h"
#include "game/core/StateTable.h"
#include "game/idle/IdleManager.h"
#include "game/offline/OfflineManager.h"
#include "services/DesktopNotifications.h"
#include "services/DesktopOs.h"

using nlohmann::json;

namespace {
// Written as text because many JSON readers hold numbers as doubles, which lose exact integers
// above 2^53: 9007199254740993 would come back as 9007199254740992.
std::string T(const BigInteger& v) { return bigint::ToText(v); }

// The state's parts, each filled into `j`.
void ControllerJson(json& j) {
    using G = GameManager;
    // Without a controller all five keys are absent; with one, a menu pointer that is null reads
    // as false.
    if (G* gm = G::Controller()) {
        j["AdShown"] = gm->AdShown;
        j["ratingShown"] = gm->RatingUI && gm->RatingUI->ActiveInHierarchy();
        j["settingsMenuShown"] = gm->SettingsMenu && gm->SettingsMenu->ActiveSelf();
        j["boosterMenuShown"] = gm->BoosterMenu && gm->BoosterMenu->ActiveSelf();
        j["creditsShown"] = gm->CreditsMenu && gm->CreditsMenu->ActiveSelf();
    }
}

void CoinsJson(json& j) {
    // No catalogue leaves the key out, while an empty catalogue gives an empty array.
    if (CoinsManager::AllCoins) {
        json coins = json::array();
        for (auto& c : *CoinsManager::AllCoins) {
            // The design is written as its index in the controller's Sprites: a coin whose design
            // equals Sprites[2] gets 2. It stays -1 when there is no controller or no sprite
            // matches.
            int design = -1;
            if (auto* cm = CoinsManager::OnController())
                for (size_t i = 0; i < cm->Sprites.size(); ++i)
                    if (cm->Sprites[i] == c->CoinDesign) {
                        design = int(i);
                        break;
                    }
            coins.push_back({{"Name", c->Name},
                             {"Worth", T(c->Worth)},
                             {"BaseWorth", T(c->BaseWorth)},
                             {"Chance", c->Chance},
                             {"UpgradeWorth", T(c->UpgradeWorth)},
                             {"UpgradeChance", T(c->UpgradeChance)},
                             {"CoinDesign", design}});
        }
        j["AllCoins"] = coins;
    }
}

void OfflineJson(World& w, json& j) {
    // ---- offline menu and reminders ----
    {
        OfflineManager* om = OfflineManager::Instance();
        j["offlineMenuShown"] = om && om->OfflineCashUI && om->OfflineCashUI->ActiveInHierarchy();
        json pending = json::array();
        // Only the desktop service offers a list of pending reminders. With another service, or
        // none, the cast gives null and the array stays empty.
        if (auto* n = dynamic_cast<DesktopNotifications*>(w.platform().notifications))
            for (const auto& e : n->Pending())
                pending.push_back({{"title", e.notification.Title}, {"fire", e.notification.FireTime.ToIso8601()}});
        j["notifications"] = pending;
    }
}

void IdleJson(World& w, json& j) {
    // ---- idle mode: the roster and the production timers ----
    if (GameObject* idle = w.FindWithTag(tag::Idle))
        if (auto* im = idle->GetComponent<IdleManager>()) {
            j["MiniGame"] = im->MiniGame;
            j["idle"] = {{"SecondTimer", im->SecondTimer}, {"TimerForQ", im->TimerForQ}};
        }
}

void ThemeJson(World& w, json& j) {
    // ---- level theme: backdrop shown, camera colour, block and shop-button pictures ----
    {
        // Starts as an object, not null, so Theme is written as {} when nothing below is found.
        json theme = json::object();
        if (GameObject* holder = w.FindWithTag(tag::Backgrounds))
            for (GameObject* set : holder->Children())
                if (set->ActiveSelf()) theme["background"] = set->name;
        if (GameObject* cam = w.FindWithTag(tag::MainCamera))
            if (auto* c = cam->GetComponent<Camera>()) {
                // Maps 0..1 to 0..255, rounding halves away from zero: 0.5 gives 127.5, then 128,
                // printed as 80. The mask below keeps each channel to two digits, so the text and
                // its terminator fill hex exactly.
                auto byte = [](float v) { return int(std::lround(v * 255.0f)); };
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%02x%02x%02x", byte(c->backgroundColor.r) & 0xff,
                              byte(c->backgroundColor.g) & 0xff, byte(c->backgroundColor.b) & 0xff);
                theme["cameraColor"] = hex;
            }
        if (GameObject* block = w.Find(object::Block))
            if (auto* sr = block->GetComponent<SpriteRenderer>()) theme["block"] = sr->sprite;
        if (GameObject* button = w.Find(object::GotoShop))
            if (auto* sr = button->GetComponent<SpriteRenderer>()) theme["shopButton"] = sr->sprite;
        j["Theme"] = theme;
    }
}

void TransferJson(World& w, json& j) {
    using G = GameManager;
    // ---- what a scripted run put on the clipboard, and an import waiting for the player ----
    if (auto* os = dynamic_cast<DesktopOs*>(w.platform().os))
        if (auto text = os->GetClipboardText()) j["clipboard"] = *text;
    if (G* gm = G::Controller())
        if (auto* st = gm->gameObject()->GetComponent<SaveTransfer>()) {
            j["importOffered"] = st->Offered();
            if (st->ConfirmText) j["importDetails"] = st->ConfirmText->text;
        }
}

void LiveJson(World& w, json& j) {
    // ---- coins and the play field: live coins and winged coins ----
    {
        int liveCoins = 0;
        // Objects destroyed or about to be are skipped, so the count covers only coins still in
        // play.
        for (auto& o : w.Objects())
            if (!o->Destroyed() && !o->DestroyPending() && o->GetComponent<CoinBehaviour>()) ++liveCoins;
        int wingCoins = 0;
        for (GameObject* o : w.FindGameObjectsWithTag(tag::WingCoin))
            if (!o->DestroyPending()) ++wingCoins;
        j["live"] = {{"coins", liveCoins}, {"wingCoins", wingCoins}};
    }
}
}  // namespace

json GameStateJson(World& w) {
    json j;
    // The first assignment turns the null value into an object. Later writes to an existing key
    // replace it, so the order of these calls matters if two parts share a name.
    j["scene"] = w.ActiveSceneName();
    // Every class-level field of the state record, from the state tables.
    GameState::WriteJson(j);
    ControllerJson(j);
    CoinsJson(j);
    OfflineJson(w, j);
    IdleJson(w, j);
    ThemeJson(w, j);
    LiveJson(w, j);
    TransferJson(w, j);
    return j;
}
