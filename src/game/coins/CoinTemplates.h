#pragma once
// Builders of the coin objects the scenes copy: the coin flung by the block and the
// coin burst, the tube coin, and the winged bonus coin.
#include "engine/World.h"

/// A coin under 2D physics (Rigidbody2D + CoinBehaviour), drawn above the block.
Template MakeFlyingCoinTemplate();
/// A coin that runs down the scene's tube path (FollowPath + CoinBehaviour). With
/// `mainScene` it leaves the tube below the tube's mouth and falls (MAINPCOIN);
/// otherwise it stays on the path until the path takes it out of the field.
Template MakeTubeCoinTemplate(bool mainScene);
/// The winged coin (tag "WC"): coin picture, wings behind it, a hit area.
Template MakeWingCoinTemplate();

/// World size of a flying coin's picture.
inline constexpr float kFlyingCoinSize = 0.55f;
/// Drawing order of coins: above the block and the tube, below the menu buttons.
inline constexpr int kCoinSortingOrder = 10;
