// The rating prompt's countdown and controls, the external links and the toast.
#include "core/GameManager.h"
#include "platform/OsServices.h"
#include "platform/SettingsStore.h"

namespace {
IOsServices* Os() { return World::HasCurrent() ? World::Current().platform().os : nullptr; }
}  // namespace

void GameManager::GetAmmountForRatingUI() { StartsRequiered = world().platform().settings->GetInt("StartsRequiered", 50); }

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

void GameManager::OpenPlayStorePage() {
    if (IOsServices* os = Os()) os->OpenURL("market://details?id=" + os->PackageId());
}

void GameManager::OpenYoutube() {
    if (IOsServices* os = Os()) os->OpenURL(TAPVAULT_VIDEO_LINK);
}

void GameManager::OpenDiscord() {
    if (IOsServices* os = Os()) os->OpenURL(TAPVAULT_CHAT_LINK);
}

void GameManager::_ShowAndroidToastMessage(const std::string& message) {
    // No system services (no activity to show it on): nothing to do.
    IOsServices* os = Os();
    if (!os) return;
    os->ShowToast(message);
}
