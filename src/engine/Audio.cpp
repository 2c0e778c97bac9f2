/*
 * Plays a clip on a device channel whose number is kept in channel_, with -1 for none. Play and
 * UnPause open the channel through Channel(); Pause, Stop and IsPlaying only use one already open.
 * Without an audio device nothing plays and no channel is opened.
 */
#include "engine/Audio.h"

#include "engine/World.h"
#include "services/AudioDevice.h"

namespace {
IAudioDevice* Device(const Component& c) { return c.world().platform().audio; }
}  // namespace

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

int AudioSource::Channel() {
    // Opened on first use, so a player works even before its own creation hook ran.
    if (channel_ < 0)
        if (auto* d = Device(*this)) channel_ = d->OpenChannel();
    return channel_;
}

void AudioSource::OnDestroy() {
    if (auto* d = Device(*this); d && channel_ >= 0) {
        // A looping clip would never finish by itself, so only a one-shot may outlive its
        // component.
        if (!loop && d->IsPlaying(channel_)) {
            d->ReleaseChannelWhenDone(channel_);  // let the effect finish
        } else {
            d->Stop(channel_);
            d->CloseChannel(channel_);
        }
    }
    channel_ = -1;
}

void AudioSource::Play() {
    // Channel() is tested last, so an empty clip opens no channel.
    if (auto* d = Device(*this); d && !clip.empty() && Channel() >= 0) d->Play(channel_, clip, loop, volume);
}

void AudioSource::Pause() {
    if (auto* d = Device(*this); d && channel_ >= 0) d->Pause(channel_);
}

void AudioSource::UnPause() {
    if (auto* d = Device(*this); d && Channel() >= 0)
        if (!d->Resume(channel_)) Play();
}

void AudioSource::Stop() {
    if (auto* d = Device(*this); d && channel_ >= 0) d->Stop(channel_);
}

bool AudioSource::IsPlaying() const {
    auto* d = Device(*this);
    return d && channel_ >= 0 && d->IsPlaying(channel_);
}
