/*
 * Computes mixed volumes for audio devices and implements the headless one, which models playback
 * as a countdown. Play loads a channel with the clip's length, Tick counts it down, and IsPlaying
 * reports the state. Channel numbers are indexes into chans_, which never shrinks, so they stay
 * valid; calls with a number out of range do nothing or return false.
 */
#include "services/AudioDevice.h"

#include <algorithm>

float IAudioDevice::Mixed(float volume, bool music) const {
    // Each factor is clamped before multiplying: volume 1.5, master 0.5 and effects 0.5 give 1 *
    // 0.5 * 0.5 = 0.25.
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return unit(volume) * unit(mix_.master) * unit(music ? mix_.music : mix_.effects);
}

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

int SilentAudioDevice::OpenChannel() {
    // Reuses the lowest free slot, so the list grows only when all channels are open.
    for (size_t i = 0; i < chans_.size(); ++i)
        if (!chans_[i].open) {
            chans_[i] = Chan{};
            chans_[i].open = true;
            return int(i);
        }
    chans_.push_back(Chan{});
    chans_.back().open = true;
    return int(chans_.size() - 1);
}

void SilentAudioDevice::ReleaseChannelWhenDone(int c) {
    if (c < 0 || size_t(c) >= chans_.size()) return;
    // A silent or paused channel is freed at once; a playing one is only marked, and Tick frees it
    // when the clip ends.
    if (!chans_[c].playing)
        chans_[c] = Chan{};
    else
        chans_[c].releasing = true;
}

void SilentAudioDevice::CloseChannel(int c) {
    if (c >= 0 && size_t(c) < chans_.size()) chans_[c] = Chan{};
}

void SilentAudioDevice::Play(int c, const std::string& clip, bool loop, float) {
    if (c < 0 || size_t(c) >= chans_.size()) return;
    auto& ch = chans_[c];
    ch.clip = clip;
    ch.loop = loop;
    ch.playing = true;
    ch.paused = false;
    ch.left = ClipLength(clip);
    // A clip of unknown length counts as one second, so it still plays and then ends.
    if (ch.left <= 0) ch.left = 1.0;
    started_.push_back(clip);
}

void SilentAudioDevice::Pause(int c) {
    if (c < 0 || size_t(c) >= chans_.size()) return;
    if (chans_[c].playing) {
        chans_[c].playing = false;
        chans_[c].paused = true;
    }
}

bool SilentAudioDevice::Resume(int c) {
    if (c < 0 || size_t(c) >= chans_.size() || !chans_[c].paused) return false;
    chans_[c].paused = false;
    chans_[c].playing = true;
    return true;
}

void SilentAudioDevice::Stop(int c) {
    if (c < 0 || size_t(c) >= chans_.size()) return;
    // Clearing paused as well makes a later Resume return false.
    chans_[c].playing = chans_[c].paused = false;
}

bool SilentAudioDevice::IsPlaying(int c) { return c >= 0 && size_t(c) < chans_.size() && chans_[c].playing; }

namespace {
/// Seconds of sound in a PCM WAV file, read from its header (data bytes / (rate * block
/// align)); 0 when the file is missing or not such a file.
double WavLength(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    char hdr[12];
    if (!f || !f.read(hdr, 12) || std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0) return 0;
    uint32_t rate = 0;
    uint16_t align = 0;
    char id[4];
    uint32_t size;
    while (f.read(id, 4) && f.read(reinterpret_cast<char*>(&size), 4)) {
        // 88200 data bytes at 44100 frames per second and 2 bytes per frame give 1 second. The
        // result is 0 if no format chunk came first.
        if (std::memcmp(id, "data", 4) == 0) return rate && align ? double(size) / (double(rate) * align) : 0;
        if (std::memcmp(id, "fmt ", 4) != 0) {
            // RIFF pads chunks to an even length, so a 5-byte chunk takes up 6.
            f.seekg(size + (size & 1), std::ios::cur);
            continue;
        }
        char fmt[16];
        if (size < 16 || !f.read(fmt, 16)) return 0;
        std::memcpy(&rate, fmt + 4, 4);
        std::memcpy(&align, fmt + 12, 2);
        f.seekg(size - 16, std::ios::cur);
    }
    return 0;
}
}  // namespace

double SilentAudioDevice::ClipLength(const std::string& clip) {
    // Shared by all devices, hence the full path as key. A length of 0 is cached too, so a missing
    // file is not looked for again.
    static std::map<std::string, double> cache;
    const std::string path = dir_ + "/" + clip;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    const double len = WavLength(path);
    cache[path] = len;
    return len;
}

void SilentAudioDevice::Tick(double dt) {
    for (auto& ch : chans_) {
        // Paused channels are not playing, so they keep their remaining time for Resume.
        if (!ch.playing || ch.loop) continue;
        ch.left -= dt;
        if (ch.left <= 0) {
            ch.playing = false;
            if (ch.releasing) ch = Chan{};
        }
    }
}
