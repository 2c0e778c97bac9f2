// Purchases that write a save file commit at once, with the lowered balance: a purchase
// the disk cannot take is taken back instead of being charged and lost at the next start.
// And the timed save while playing.
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/StateTable.h"
#include "services/Log.h"
#include "services/SettingsStore.h"

namespace {
SaveCommit* Saves() { return World::HasCurrent() ? World::Current().platform().saves : nullptr; }
}  // namespace

SaveCommit::Staged GameManager::StagedBeforePurchase() {
    SaveCommit* saves = Saves();
    return saves ? saves->StagedFiles() : SaveCommit::Staged{};
}

bool GameManager::CommitPurchase(const SaveCommit::Staged& before) {
    SaveCommit* saves = Saves();
    if (!saves) return true;
    Status done = saves->Commit();
    if (done) return true;
    saves->RestoreStaged(before);
    Log::Error("A purchase could not be saved (" + done.error().message + "); it was taken back");
    return false;
}

void GameManager::PurchaseTakenBack() {
    if (GameManager* gm = ByName() ? ByName() : Controller()) gm->SaveAllVars();
    _ShowAndroidToastMessage("Could not save the purchase; it was taken back");
}

void GameManager::MarkSeen() {
    if (seams.markSeen) seams.markSeen(*this);
    lastSeenMarked_ = wallNow();
}

// The save goes through the frame's commit (the world's batch ends the frame with it), so
// it lands whole with whatever else the frame saved. Only the rows that changed are
// written: the store leaves a row it already holds alone, so a check that finds nothing
// new writes nothing and the disk is not touched.
void GameManager::SaveWhilePlaying() {
    const WallTime now = wallNow();
    if (lastTimedSave_ == WallTime{}) lastTimedSave_ = lastSeenMarked_ = now;
    if (now - lastTimedSave_ < kSaveEvery) return;
    // One controller saves (two live for a frame while the main scene reloads), and none
    // while the store holds what the next scene load reads (an import, a prestige, a
    // reset): the state in memory is the old one until then.
    if (keepStoreAtNextLoad_ || Controller() != this) return;
    lastTimedSave_ = now;
    SettingsStore* store = world().platform().settings;
    if (!store) return;
    RegisterStateTable();
    GameState::SaveAll(*store);
    if (store->Dirty() || now - lastSeenMarked_ >= kSeenEvery) MarkSeen();
}
