/*
 * Plays short sounds on mixer channels and looping clips as one streamed music, behind a single
 * set of channel numbers. A caller reserves a channel, plays on it and gives it back; calls first
 * check whether the mixer is open and otherwise go to the silent device. The music has no mixer
 * channel of its own: musicChannel_ records which reserved channel stands for it, and the control
 * methods test that before touching the channel. Player volumes are stored unmixed, so that a new
 * mix can be applied to sounds already playing.
 */
#include "backends/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "services/Log.h"

namespace {
constexpr int kInitialChannels = 32;
}

SdlAudioDevice::SdlAudioDevice(std::string soundsDir) : soundsDir_(std::move(soundsDir)), silent_(soundsDir_) {}

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open() {
    if (open_) return true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("No sound device (") + Mix_GetError() + "); playing silently");
        return false;
    }
    // The mixer may open with other settings than those asked for, so the real ones are read back;
    // ClipLength depends on them.
    Uint16 format = 0;
    Mix_QuerySpec(&frequency_, &format, &outputChannels_);
    bytesPerSample_ = int(SDL_AUDIO_BITSIZE(format) / 8);
    Mix_AllocateChannels(kInitialChannels);
    reserved_.assign(kInitialChannels, false);
    releasing_.assign(kInitialChannels, false);
    open_ = true;
    return true;
}

// The music is halted before it is freed, and its clip and channel are forgotten, so no channel
// counts as the music afterwards. Does no harm when nothing is loaded.
void SdlAudioDevice::FreeMusic() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = nullptr;
    musicClip_.clear();
    musicChannel_ = -1;
}

void SdlAudioDevice::Close() {
    if (!open_) return;
    FreeMusic();
    // -1 halts all channels, so none is still reading a chunk when the cache is cleared.
    Mix_HaltChannel(-1);
    chunks_.clear();  // chunks must go before the device they were converted for
    Mix_CloseAudio();
    open_ = false;
}

// A channel waiting for its sound to end is still reserved and therefore still valid.
bool SdlAudioDevice::ValidChannel(int channel) const {
    return channel >= 0 && size_t(channel) < reserved_.size() && reserved_[channel];
}

// Hands out the lowest free channel. Channels released earlier are collected here, once their
// sound has ended, and not at the moment it ends. A paused sound still counts as playing for the
// mixer, so its channel is kept.
int SdlAudioDevice::OpenChannel() {
    if (!open_) return silent_.OpenChannel();
    for (size_t i = 0; i < reserved_.size(); ++i)
        if (releasing_[i] && !Mix_Playing(int(i))) reserved_[i] = releasing_[i] = false;
    auto freeSlot = std::find(reserved_.begin(), reserved_.end(), false);
    if (freeSlot == reserved_.end()) {
        // More players than mixer channels: grow the mixer rather than share channels.
        size_t grown = reserved_.size() * 2;
        // Doubling goes from 32 to 64, and the first new channel, 32, is then the free one. Both
        // flag vectors must grow along with the mixer, as they are indexed by channel.
        Mix_AllocateChannels(int(grown));
        reserved_.resize(grown, false);
        releasing_.resize(grown, false);
        freeSlot = std::find(reserved_.begin(), reserved_.end(), false);
    }
    *freeSlot = true;
    return int(freeSlot - reserved_.begin());
}

// Lets a short sound play out before its channel is reused. Music loops without end and would
// never give the channel back, so it is closed at once.
void SdlAudioDevice::ReleaseChannelWhenDone(int channel) {
    if (!open_) return silent_.ReleaseChannelWhenDone(channel);
    if (!ValidChannel(channel) || IsMusic(channel)) return CloseChannel(channel);
    releasing_[channel] = true;
}

void SdlAudioDevice::CloseChannel(int channel) {
    if (!open_) return silent_.CloseChannel(channel);
    if (!ValidChannel(channel)) return;
    if (IsMusic(channel)) FreeMusic();
    Mix_HaltChannel(channel);
    reserved_[channel] = false;
    releasing_[channel] = false;
}

// The result, null included, stays in the cache until Close, so a returned pointer is good until
// then and must not be freed by the caller. The second argument of Mix_LoadWAV_RW makes it close
// the file, even on failure.
Mix_Chunk* SdlAudioDevice::Chunk(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second.get();
    std::string path = soundsDir_ + "/" + clip;
    Mix_Chunk* chunk = nullptr;
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        chunk = Mix_LoadWAV_RW(file, 1);
        if (!chunk) Log::Warning("Cannot read sound " + path + ": " + Mix_GetError());
    } else {
        Log::Warning("Missing sound " + path);
    }
    chunks_.emplace(clip, std::unique_ptr<Mix_Chunk, ChunkFree>(chunk));
    return chunk;
}

// Starts a clip from its beginning, replacing what the channel was playing. The mixer has one
// music stream, so a looping clip takes it over from whichever channel had it before.
void SdlAudioDevice::Play(int channel, const std::string& clip, bool loop, float volume) {
    if (!open_) return silent_.Play(channel, clip, loop, volume);
    if (!ValidChannel(channel)) return;
    Mix_HaltChannel(channel);
    if (loop) {
        // The same clip keeps its loaded stream and only restarts. A failed load leaves no music
        // behind, so unlike a missing short sound it is tried again on the next call.
        if (!music_ || musicClip_ != clip) {
            FreeMusic();
            std::string path = soundsDir_ + "/" + clip;
            music_ = Mix_LoadMUS(path.c_str());
            if (!music_) {
                Log::Warning("Cannot read music " + path + ": " + Mix_GetError());
                return;
            }
            musicClip_ = clip;
        }
        musicChannel_ = channel;
        musicVolume_ = volume;
        Mix_VolumeMusic(int(std::lround(Mixed(volume, true) * MIX_MAX_VOLUME)));
        if (Mix_PlayMusic(music_, -1) < 0) Log::Warning("Cannot play " + clip + ": " + Mix_GetError());
        return;
    }
    if (IsMusic(channel)) Mix_HaltMusic();
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return;
    // Channels skipped over by the resize get volume 1 until something is played on them.
    if (volumes_.size() <= size_t(channel)) volumes_.resize(size_t(channel) + 1, 1.0f);
    volumes_[size_t(channel)] = volume;
    Mix_Volume(channel, int(std::lround(Mixed(volume, false) * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) Log::Warning("Cannot play " + clip + ": " + Mix_GetError());
}

void SdlAudioDevice::Pause(int channel) {
    if (!open_) return silent_.Pause(channel);
    if (IsMusic(channel)) {
        if (Mix_PlayingMusic()) Mix_PauseMusic();
        return;
    }
    if (ValidChannel(channel) && Mix_Playing(channel)) Mix_Pause(channel);
}

// True only if a paused sound went on; false tells the caller that nothing was there to resume.
bool SdlAudioDevice::Resume(int channel) {
    if (!open_) return silent_.Resume(channel);
    if (IsMusic(channel)) {
        if (!Mix_PlayingMusic() || !Mix_PausedMusic()) return false;
        Mix_ResumeMusic();
        return true;
    }
    if (!ValidChannel(channel) || !Mix_Playing(channel) || !Mix_Paused(channel)) return false;
    Mix_Resume(channel);
    return true;
}

void SdlAudioDevice::Stop(int channel) {
    if (!open_) return silent_.Stop(channel);
    if (IsMusic(channel)) Mix_HaltMusic();
    if (ValidChannel(channel)) Mix_HaltChannel(channel);
}

bool SdlAudioDevice::IsPlaying(int channel) {
    if (!open_) return silent_.IsPlaying(channel);
    if (IsMusic(channel)) return Mix_PlayingMusic() && !Mix_PausedMusic();
    return ValidChannel(channel) && Mix_Playing(channel) && !Mix_Paused(channel);
}

double SdlAudioDevice::ClipLength(const std::string& clip) {
    if (!open_) return silent_.ClipLength(clip);
    // Only the clip loaded as music is measured from its stream; another one is loaded whole into
    // the cache to find its length.
    if (music_ && clip == musicClip_) return Mix_MusicDuration(music_);
    Mix_Chunk* chunk = Chunk(clip);
    // Chunks are converted to the device format on load, so the length follows from it.
    int bytesPerSecond = frequency_ * outputChannels_ * bytesPerSample_;
    // At 44100 Hz, 2 channels and 2 bytes a sample a second takes 176400 bytes, so a chunk of
    // 88200 bytes lasts 0.5 seconds.
    if (!chunk || bytesPerSecond <= 0) return 0;
    return double(chunk->alen) / double(bytesPerSecond);
}

// The silent device gets the mix even while the mixer is open, so it is up to date if playback
// falls back to it. Sounding channels are then set again from their stored player volumes, which
// keeps repeated changes from adding up.
void SdlAudioDevice::SetMix(const Mix& mix) {
    IAudioDevice::SetMix(mix);
    silent_.SetMix(mix);
    if (!open_) return;
    Mix_VolumeMusic(int(std::lround(Mixed(musicVolume_, true) * MIX_MAX_VOLUME)));
    for (size_t c = 0; c < volumes_.size(); ++c)
        if (ValidChannel(int(c))) Mix_Volume(int(c), int(std::lround(Mixed(volumes_[c], false) * MIX_MAX_VOLUME)));
}

// The mixer advances by itself; only the silent device needs to be told of passing time.
void SdlAudioDevice::Tick(double dt) {
    if (!open_) silent_.Tick(dt);
}
