#pragma once
// Sound output through SDL2_mixer: every audio player gets its own mixer channel, clips
// are WAV files under <assets>/sounds loaded once and kept. When no sound device can be
// opened (a server, CI, a machine without audio) it keeps working on state alone, like
// the headless device, so the game never notices.
#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/AudioDevice.h"

class SdlAudioDevice : public IAudioDevice {
public:
    explicit SdlAudioDevice(std::string soundsDir);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// Opens the mixer (SDL's audio subsystem must be up). Returns false and falls back
    /// to silent playback, with one warning, when no device is there.
    bool Open();
    /// Frees every clip and closes the mixer; afterwards calls go to the silent device.
    void Close();
    bool IsOpen() const { return open_; }

    int OpenChannel() override;
    void CloseChannel(int channel) override;
    void ReleaseChannelWhenDone(int channel) override;
    void Play(int channel, const std::string& clip, bool loop, float volume) override;
    void Pause(int channel) override;
    bool Resume(int channel) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) override;
    double ClipLength(const std::string& clip) override;
    void Tick(double dt) override;
    void SetMix(const Mix& mix) override;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    /// The clip's samples, loading them on first use; null when the file is missing or bad.
    Mix_Chunk* Chunk(const std::string& clip);
    bool ValidChannel(int channel) const;

    std::string soundsDir_;
    bool open_ = false;
    int frequency_ = 0, outputChannels_ = 0, bytesPerSample_ = 0;
    std::vector<bool> reserved_;
    std::vector<bool> releasing_;  // reserved until the sound on it ends
    std::vector<float> volumes_;   // each channel's player volume, before the mix
    float musicVolume_ = 1;
    // A null entry remembers a clip that failed to load so it is not retried each play.
    std::unordered_map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
    // A looping clip (the music) streams from its file instead of being decoded whole:
    // a minute and a half of music would otherwise take 15 MB of memory.
    Mix_Music* music_ = nullptr;
    std::string musicClip_;
    int musicChannel_ = -1;
    bool IsMusic(int channel) const { return channel >= 0 && channel == musicChannel_; }
    void FreeMusic();
    SilentAudioDevice silent_;
};
