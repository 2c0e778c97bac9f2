// The music and sound switches and the effects, which all share one player.
#include "engine/Audio.h"
#include "engine/UI.h"
#include "game/core/ButtonShake.h"
#include "game/core/GainFloats.h"
#include "game/core/GameManager.h"
#include "game/core/MusicManager.h"
#include "services/Random.h"

void GameManager::ToggleMusic() {
    if (MusicOn) {
        if (auto* b = MusicButton.get()) b->sprite = OFFSwitch;
        MusicOn = false;
        MusicManager::PauseMusic();
    } else {
        if (auto* b = MusicButton.get()) b->sprite = ONSwitch;
        MusicOn = true;
        MusicManager::PlayMusic();
    }
    SaveAllVars();
}

void GameManager::ToggleSound() {
    if (SoundOn) {
        if (auto* b = FXButton.get()) b->sprite = OFFSwitch;
        SoundOn = false;
    } else {
        if (auto* b = FXButton.get()) b->sprite = ONSwitch;
        SoundOn = true;
    }
    SaveAllVars();
}

void GameManager::PlayEffect(const std::string& clip) {
    if (!SoundOn) return;
    AudioSource* s = Sounds.get();
    if (!s) return;
    s->clip = clip;
    s->Play();
}

// The block's clip comes in three pitches (tap.wav, tap2.wav, tap3.wav); the block picks
// one at random so fast tapping does not sound mechanical.
void GameManager::PlayAudioTapvault(bool varyPitch) {
    std::string clip = Tapvault;
    if (varyPitch && clip == "tap.wav") {
        static const char* kPitches[] = {"tap.wav", "tap2.wav", "tap3.wav"};
        clip = kPitches[size_t(world().platform().random->Range(0, 3))];
    }
    PlayEffect(clip);
}
// Every purchase that goes through plays this; its price then floats up as "-N".
void GameManager::PlayAudioBuy() {
    PlayEffect(BuySound);
    GainFloats::NotePurchase();
}
// A refused purchase also shakes the button that asked for it.
void GameManager::PlayAudioCantBuy() {
    PlayEffect(CantBuy);
    ButtonShake::On(Button::Clicking());
}
void GameManager::PlayAudioNavigaetBack() { PlayEffect(navigateButton); }
void GameManager::PlayAudioRise() { PlayEffect(Rise); }

void GameManager::StopAudioCantBuy() {
    if (!SoundOn) return;
    AudioSource* s = Sounds.get();
    if (s && s->clip == Rise) s->Stop();
}
