#pragma once
// An audio player: one clip at a time on its own channel of the audio device.
#include <string>

#include "engine/Component.h"

class AudioSource : public Component {
public:
    std::string clip;  // path under assets/sounds
    bool loop = false;
    float volume = 1;
    bool playOnAwake = false;
    void Awake() override;
    void OnDestroy() override;
    void Play();
    void Pause();
    /// Continues after a pause (or plays from the start if nothing is paused).
    void UnPause();
    void Stop();
    bool IsPlaying() const;

private:
    int Channel();
    int channel_ = -1;
};
