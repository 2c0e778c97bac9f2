#pragma once
// Start-up of the game's subsystems: each registers its state table and the work it does
// for the controller (core/GameManager.h, GameManager::Seams). Core knows none of them;
// this is the one place that knows them all. Call InstallGameSubsystems once before the
// first world (the host and the tests do); calling it again is harmless.
void InstallGameSubsystems();

namespace subsystems {
void RegisterBoostersState();
void RegisterShopState();
void RegisterIdleState();
void RegisterCoinsState();
void RegisterOfflineState();
void InstallCoinsSeams();
void InstallBoostersSeams();
void InstallOfflineSeams();
}  // namespace subsystems

class GameManager;
namespace subsystems {
/// Moves a save of the older layout into the coin catalogue (coins/OldSaveMigration.cpp);
/// true once the coin file holds it.
bool MoveOldSave(GameManager& gm);
}  // namespace subsystems
