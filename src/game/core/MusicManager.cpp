/*
 * Keeps one music object alive across scene loads: the first to wake claims the static instance
 * and later ones destroy themselves. Pausing and resuming find the player by tag instead, and do
 * nothing without one.
 */
#include "game/core/MusicManager.h"

#include "engine/Audio.h"
#include "engine/World.h"
#include "game/core/Names.h"

void MusicManager::Awake() {
    if (instance && instance != this) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void MusicManager::OnDestroy() {
    // A destroyed duplicate passes here too and must leave the survivor's pointer alone.
    if (instance == this) instance = nullptr;
}

void MusicManager::PlayMusic() {
    GameObject* o = World::Current().FindWithTag(tag::Music);
    if (auto* a = o ? o->GetComponent<AudioSource>() : nullptr) a->UnPause();
}

void MusicManager::PauseMusic() {
    GameObject* o = World::Current().FindWithTag(tag::Music);
    if (auto* a = o ? o->GetComponent<AudioSource>() : nullptr) a->Pause();
}
