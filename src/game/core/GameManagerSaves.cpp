// Purchases that write a save file commit at once, with the lowered balance: a purchase
// the disk cannot take is taken back instead of being charged and lost at the next start.
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "services/Log.h"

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
