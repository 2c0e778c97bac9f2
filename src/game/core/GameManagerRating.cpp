// The rating prompt's countdown and controls, the external links and the toast.
#include "game/core/GameManager.h"
#include "services/OsServices.h"
#include "services/SettingsStore.h"

namespace {
IOsServices* Os() { return World::HasCurrent() ? World::Current().platform().os : nullptr; }
}  // namespace

void GameManager::GetAmmountForRatingUI() {
    StartsRequiered = world().platform().settings->GetInt("StartsRequiered", 50);
}

void GameManager::SaveAmmountForRatingUI() { world().platform().settings->SetInt("StartsRequiered", StartsRequiered); }

void GameManager::OpenRating() {
    if (GameObject* r = RatingUI.get()) r->SetActive(true);
}

void GameManager::CloseRating() {
    if (GameObject* r = RatingUI.get()) r->SetActive(false);
}

void GameManager::CloaseRatingWithLater() {
    CloseRating();
    StartsRequiered = 800;
    SaveAmmountForRatingUI();
}

// The browser or store app can take a moment to appear; a toast says something is happening.
void GameManager::OpenPlayStorePage() {
    if (IOsServices* os = Os()) os->OpenURL("market://details?id=" + os->PackageId());
    _ShowAndroidToastMessage("Opening the store page...");
}

void GameManager::OpenYoutube() {
    if (IOsServices* os = Os()) os->OpenURL(TAPVAULT_VIDEO_LINK);
    _ShowAndroidToastMessage("Opening the video channel...");
}

void GameManager::OpenDiscord() {
    if (IOsServices* os = Os()) os->OpenURL(TAPVAULT_CHAT_LINK);
    _ShowAndroidToastMessage("Opening the chat group...");
}

void GameManager::_ShowAndroidToastMessage(const std::string& message) {
    // No system services (no activity to show it on): nothing to do.
    IOsServices* os = Os();
    if (!os) return;
    os->ShowToast(message);
}
