#pragma once
// The music player (object tagged "MM"): one instance lives across scene changes.
#include "engine/Component.h"

class MusicManager : public Component {
public:
    static inline MusicManager* instance = nullptr;
    static MusicManager* Instance() { return instance; }
    void Awake() override;
    void OnDestroy() override;
    static void PlayMusic();
    static void PauseMusic();
};
