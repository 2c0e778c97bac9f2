#pragma once
// The sound output behind audio players: one channel per player. The SDL2 backend
// plays through SDL2_mixer; the headless one only keeps track of what would play.
#include <string>
#include <vector>

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    /// Reserves a channel for one audio player.
    virtual int OpenChannel() = 0;
    virtual void CloseChannel(int channel) = 0;
    /// Gives the channel back once its sound has finished (a player removed while its
    /// effect still plays, like the back sound of a scene being left, is not cut off).
    virtual void ReleaseChannelWhenDone(int channel) { CloseChannel(channel); }
    /// Plays the clip (asset path under assets/sounds, e.g. "tap.wav") from the start.
    virtual void Play(int channel, const std::string& clip, bool loop, float volume) = 0;
    virtual void Pause(int channel) = 0;
    /// Continues a paused channel; returns false if nothing was paused.
    virtual bool Resume(int channel) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool IsPlaying(int channel) = 0;
    /// Seconds of a clip (0 if unknown).
    virtual double ClipLength(const std::string& clip) = 0;
    /// Called once per frame with the frame time (lets the headless device end clips).
    virtual void Tick(double /*dt*/) {}

    /// The player's volume sliders, each 0..1: every sound is scaled by `master` and by
    /// `music` (looping clips) or `effects` (the rest), also those already playing.
    struct Mix {
        float master = 1, music = 1, effects = 1;
    };
    virtual void SetMix(const Mix& mix) { mix_ = mix; }
    const Mix& CurrentMix() const { return mix_; }
    /// A player's volume scaled by the mix.
    float Mixed(float volume, bool music) const;

protected:
    Mix mix_;
};

/// Audio that keeps state only: clips "play" for their length in game time.
class SilentAudioDevice : public IAudioDevice {
public:
    explicit SilentAudioDevice(std::string soundsDir = "") : dir_(std::move(soundsDir)) {}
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
    /// Clips started so far, in order (tests).
    const std::vector<std::string>& Started() const { return started_; }
    /// Whether some channel is playing this clip now (tests).
    bool AnyPlaying(const std::string& clip) const {
        for (auto& c : chans_)
            if (c.playing && c.clip == clip) return true;
        return false;
    }

private:
    struct Chan {
        std::string clip;
        bool loop = false, playing = false, paused = false, open = false, releasing = false;
        double left = 0;
    };
    std::string dir_;
    std::vector<Chan> chans_;
    std::vector<std::string> started_;
};
