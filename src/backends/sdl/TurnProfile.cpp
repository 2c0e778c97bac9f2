#include "backends/sdl/TurnProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
// Neighbouring samples closer than this are the same run; a run's spread must stay
// within kTolerance.
constexpr float kStep = 2.0f;
constexpr float kBandTexels = 8.0f;
constexpr size_t kMaxChannels = 64;

using Sample = std::array<float, 4>;

// Premultiplied colour, so that faint texels' noisy colours weigh as little as they show.
struct Premultiplied {
    int size = 0;
    std::vector<Sample> texels;
    Sample At(int x, int y) const {
        if (x < 0 || y < 0 || x >= size || y >= size) return {0, 0, 0, 0};
        return texels[size_t(y) * size_t(size) + size_t(x)];
    }
    // Bilinear, as a filtered texture is sampled; (x, y) in texels, centres at i + 0.5.
    Sample Bilinear(float x, float y) const {
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float tx = fx - float(x0), ty = fy - float(y0);
        const Sample a = At(x0, y0), b = At(x0 + 1, y0), c = At(x0, y0 + 1), d = At(x0 + 1, y0 + 1);
        Sample out;
        for (int i = 0; i < 4; ++i)
            out[i] = (a[i] * (1 - tx) + b[i] * tx) * (1 - ty) + (c[i] * (1 - tx) + d[i] * tx) * ty;
        return out;
    }
};

float Spread(const Sample& a, const Sample& b) {
    float d = 0;
    for (int i = 0; i < 4; ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

Premultiplied Read(SDL_Surface* s, float& reach) {
    Premultiplied p;
    p.size = s->w;
    p.texels.resize(size_t(s->w) * size_t(s->h));
    reach = 0;
    const float half = float(s->w) * 0.5f;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
            const float k = float(a) / 255.0f;
            p.texels[size_t(y) * size_t(s->w) + size_t(x)] = {float(r) * k, float(g) * k, float(b) * k, float(a)};
            if (a) reach = std::max(reach, std::hypot(float(x) + 0.5f - half, float(y) + 0.5f - half));
        }
    }
    SDL_UnlockSurface(s);
    return p;
}

// Marks the bins of one circle that change when it turns: every stretch of `span` bins
// (half a texel of arc) across which the picture steps by more than kStep, and whole
// steady runs between such stretches whose spread is over the tolerance.
void MarkCircle(const std::vector<Sample>& ring, int span, std::vector<char>& changing) {
    const int n = int(ring.size());
    int start = -1;
    for (int k = 0; k < n; ++k)
        if (Spread(ring[size_t(k)], ring[size_t((k + span) % n)]) > kStep) {
            for (int j = 0; j <= span; ++j) changing[size_t((k + j) % n)] = 1;
            if (start < 0) start = k;
        }
    // Steady runs: the unmarked bins between marked ones, gone through from a marked one.
    // A run whose spread grows past the tolerance is cut by marking the bin that would
    // take it over, so no turn within a run moves a sample by more than the tolerance.
    if (start < 0) {
        start = 0;
        changing[0] = 1;
    }
    bool open = false;
    Sample lo{}, hi{};
    for (int i = 1; i < n; ++i) {
        const int k = (start + i) % n;
        if (changing[size_t(k)]) {
            open = false;
            continue;
        }
        const Sample& v = ring[size_t(k)];
        if (!open) {
            lo = hi = v;
            open = true;
            continue;
        }
        Sample nlo = lo, nhi = hi;
        for (size_t c = 0; c < 4; ++c) {
            nlo[c] = std::min(nlo[c], v[c]);
            nhi[c] = std::max(nhi[c], v[c]);
        }
        if (Spread(nlo, nhi) > TurnProfile::kTolerance) {
            changing[size_t(k)] = 1;
            open = false;
            continue;
        }
        lo = nlo;
        hi = nhi;
    }
}

std::vector<char> Widened(const std::vector<char>& marks) {
    const size_t n = marks.size();
    std::vector<char> out(n, 0);
    for (size_t k = 0; k < n; ++k)
        if (marks[k]) out[(k + n - 1) % n] = out[k] = out[(k + 1) % n] = 1;
    return out;
}

using Marks = std::vector<std::vector<char>>;  // per band of radii, per angle bin

// The changing bins of every circle from `inner` to `outer` texels, by band.
Marks MarkBands(const Premultiplied& tex, float inner, float outer, int bins) {
    const float half = float(tex.size) * 0.5f, pi = std::numbers::pi_v<float>;
    const int bands = std::max(1, int(std::ceil((outer - inner) / kBandTexels)));
    const auto n = static_cast<size_t>(bins);
    Marks bandMarks(size_t(bands), std::vector<char>(n, 0));
    std::vector<Sample> ring(n);
    std::vector<char> marks(n);
    std::vector<float> cosines(n), sines(n);
    for (size_t k = 0; k < n; ++k) {
        const float a = (float(k) + 0.5f) * 2 * pi / float(bins);
        cosines[k] = std::cos(a);
        sines[k] = std::sin(a);
    }
    for (float r = inner; r <= outer; r += 1.0f) {
        for (size_t k = 0; k < n; ++k) ring[k] = tex.Bilinear(half + r * cosines[k], half + r * sines[k]);
        std::fill(marks.begin(), marks.end(), 0);
        MarkCircle(ring, std::max(1, int(float(bins) * 0.5f / (2 * pi * r))), marks);
        auto& band = bandMarks[size_t(std::min(bands - 1, int((r - inner) / kBandTexels)))];
        for (size_t k = 0; k < n; ++k) band[k] |= marks[k];
    }
    for (auto& band : bandMarks) band = Widened(band);
    return bandMarks;
}

// Near the middle the edges crowd together and may change most of a circle: such bands
// are left to the middle, up to half of them. The number dropped, or -1 when too many.
int DropCrowded(Marks& bandMarks, int bins) {
    size_t first = 0;
    for (size_t b = 0; b < bandMarks.size(); ++b)
        if (std::count(bandMarks[b].begin(), bandMarks[b].end(), 1) > long(bins) * 2 / 5) first = b + 1;
    if (first * 2 > bandMarks.size()) return -1;
    bandMarks.erase(bandMarks.begin(), bandMarks.begin() + long(first));
    return int(first);
}

// A channel from bin k to `end` (unwrapped): where each band changes in it.
TurnProfile::Channel ChannelOf(const Marks& bandMarks, int bins, int k, int end) {
    TurnProfile::Channel channel;
    for (const auto& band : bandMarks) {
        TurnProfile::Band b;
        for (int j = k; j <= end; ++j) {
            if (!band[size_t(j % bins)]) continue;
            if (b.first > b.last) b.first = j;
            b.last = j;
        }
        channel.bands.push_back(b);
    }
    return channel;
}

// Channels: the runs of bins changing in any band, the first starting after a steady bin.
bool FindChannels(const Marks& bandMarks, int bins, std::vector<TurnProfile::Channel>& out) {
    std::vector<char> any(size_t(bins), 0);
    for (const auto& band : bandMarks)
        for (size_t k = 0; k < size_t(bins); ++k) any[k] |= band[k];
    const long changed = std::count(any.begin(), any.end(), 1);
    if (changed == 0 || changed > bins / 2) return false;
    int from = 0;
    while (any[size_t(from)]) ++from;
    for (int i = 1; i < bins; ++i) {
        const int k = from + i;
        if (!any[size_t(k % bins)] || any[size_t((k - 1) % bins)]) continue;
        int end = k;
        while (any[size_t((end + 1) % bins)]) ++end;
        if (out.size() == kMaxChannels) return false;
        out.push_back(ChannelOf(bandMarks, bins, k, end));
    }
    return true;
}
}  // namespace

TurnProfile AnalyseTurns(SDL_Surface* picture) {
    TurnProfile profile;
    if (!picture || picture->w != picture->h || picture->w < 32 || !picture->format->Amask ||
        picture->format->BytesPerPixel != 4)
        return profile;
    float reach = 0;
    const Premultiplied tex = Read(picture, reach);
    const float half = float(picture->w) * 0.5f;
    const float outer = std::min(reach + 1.0f, half * 1.5f);
    const float inner = std::max(4.0f, half * 0.12f);
    if (outer <= inner + 1) return profile;
    int bins = 256;
    while (bins < 8192 && float(bins) < 2 * std::numbers::pi_v<float> * outer / 0.5f) bins *= 2;
    Marks bandMarks = MarkBands(tex, inner, outer, bins);
    const size_t bands = bandMarks.size();
    const int firstBand = DropCrowded(bandMarks, bins);
    if (firstBand < 0 || !FindChannels(bandMarks, bins, profile.channels)) return TurnProfile{};
    profile.bins = bins;
    for (size_t b = size_t(firstBand); b <= bands; ++b)
        profile.radii.push_back(std::min(outer, inner + float(b) * kBandTexels) / half);
    return profile;
}
