#include "game/coins/CoinTemplates.h"

#include "engine/Physics.h"
#include "engine/UI.h"
#include "game/coins/CoinBehaviour.h"
#include "game/coins/FollowPath.h"
#include "game/coins/WingCoin.h"
#include "game/core/Names.h"

namespace {
// Tube coins are drawn smaller and shrink to half scale when they leave the tube.
constexpr float kTubeCoinPicture = 0.6f;
constexpr float kTubeCoinScale = 0.5f;
}  // namespace

Template MakeFlyingCoinTemplate() {
    return [](World& w) {
        GameObject* o = w.CreateObject("Coin");
        // A coin's picture is only looks: a run nobody watches makes coins without one.
        if (!w.platform().unwatched) {
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->size = {kFlyingCoinSize, kFlyingCoinSize};
            sr->sortingOrder = kCoinSortingOrder;
        }
        o->AddComponent<Rigidbody2D>();
        o->AddComponent<CoinBehaviour>();
        return o;
    };
}

Template MakeTubeCoinTemplate(bool mainScene) {
    return [mainScene](World& w) {
        GameObject* o = w.CreateObject("TubeCoin");
        o->localScale = {kTubeCoinScale, kTubeCoinScale, 1};
        // Start on the path's first point, so the coin is never seen elsewhere.
        if (MovementPath* path = FollowPath::TubePath(w); path && !path->PathSequence.empty())
            if (GameObject* first = path->PathSequence.front().get()) o->SetPosition(first->Position());
        if (!w.platform().unwatched) {
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->size = {kTubeCoinPicture, kTubeCoinPicture};
            sr->sortingOrder = kCoinSortingOrder - 1;
        }
        // In a run nobody watches a main-scene coin's way down the tube is foretold when it
        // starts (CoinFlights); it gets a path only if that cannot be done.
        if (!mainScene || !w.platform().unwatched) o->AddComponent<FollowPath>();
        o->AddComponent<CoinBehaviour>()->MAINPCOIN = mainScene;
        return o;
    };
}

Template MakeWingCoinTemplate() {
    return [](World& w) {
        GameObject* o = w.CreateObject("WingCoin");
        o->tag = tag::WingCoin;
        o->localPosition = {-3, 0, 0};
        auto* coin = o->AddComponent<SpriteRenderer>();
        coin->size = {0.8f, 0.8f};
        coin->sortingOrder = 31;
        auto* wings = o->AddComponent<SpriteRenderer>();
        wings->sprite = "coins/wings.svg";
        wings->size = {1.3f, 0.87f};
        wings->sortingOrder = 30;
        o->AddComponent<Collider2D>()->size = {1.3f, 0.87f};
        o->AddComponent<::WingCoin>();
        return o;
    };
}
