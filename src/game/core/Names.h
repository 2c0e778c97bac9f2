#pragma once
// The names the game finds things by, written once: scenes and their build indices, the
// tags of the objects looked up by tag, and the ad placements. Scene builders and
// components both use these; the texts are the game's own and must not change (saved
// scripts and the state JSON name them).

/// The scene table's build indices and names.
namespace scene {
inline constexpr int GamePlay = 0;
inline constexpr int Shop = 1;
inline constexpr int Idle = 2;
inline constexpr int IdleShop = 3;
inline constexpr int TubeShop = 4;
inline constexpr const char* GamePlayName = "GamePlay";
inline constexpr const char* ShopName = "Shop";
inline constexpr const char* IdleName = "Idle";
inline constexpr const char* IdleShopName = "IdleShop";
inline constexpr const char* TubeShopName = "TubeShop";
}  // namespace scene

/// Tags of the objects found by tag.
namespace tag {
inline constexpr const char* GameController = "GameController";
inline constexpr const char* MainCamera = "MainCamera";
inline constexpr const char* Music = "MM";
inline constexpr const char* Idle = "Idle";
inline constexpr const char* WingCoin = "WC";
inline constexpr const char* ScrollViewHandler = "SVH";
inline constexpr const char* Finish = "Finish";
inline constexpr const char* Backgrounds = "BGS";
inline constexpr const char* OfflineManager = "OfflineManager";
inline constexpr const char* BoosterManager = "BMG";
inline constexpr const char* CloudGenerator = "CloudGen";
inline constexpr const char* Cloud = "CLOUD";
inline constexpr const char* PlatformOverlay = "PlatformOverlay";
}  // namespace tag

/// Names of the objects found by name. Buttons are named after the operation they call
/// (scripts click them by these names).
namespace object {
inline constexpr const char* GameManager = "GameManager";
inline constexpr const char* IdleManager = "IdleManager";
inline constexpr const char* IdleSceneManager = "IdleSceneManager";
inline constexpr const char* Block = "Block";
inline constexpr const char* GotoShop = "GotoShop";
}  // namespace object

/// The rewarded-ad placements the game asks for.
namespace placement {
inline constexpr const char* OfflineMenu = "rewardedVideo";  // the offline menu's doubled payout
inline constexpr const char* InstantCash = "InstantCash";
inline constexpr const char* DoubleCoins = "DoubleCoins";
inline constexpr const char* EightHOffline = "EightHOffline";
inline constexpr const char* WingCoinMayhem = "WingCoinMayhem";
inline constexpr const char* BestCoin = "BestCoin";
}  // namespace placement

/// The width of the shops' scrolling content, in canvas units.
inline constexpr float kShopContentWidth = 799.9991f;
