#pragma once
// Where a picture changes when it turns about its centre. A glow of rays whose light
// fades only with the distance from the middle looks the same at any angle except along
// the rays' edges: turning it a little changes only thin wedges around those edges, and
// the rest of it may stay on screen as it is.
//
// The profile samples the picture on circles about its centre. On each circle the
// angles split into steady runs (every sample within a small tolerance of the others)
// and the edges between them. Edges that line up from circle to circle form channels;
// per band of radii a channel knows the first and last angle where anything changes.
// Inside `inner` the picture counts as changing everywhere (the edges meet there).
#include <SDL.h>

#include <vector>

struct TurnProfile {
    /// Steady samples differ by at most this much (premultiplied 8-bit levels): what a
    /// turned picture may keep on screen instead of being drawn again.
    static constexpr float kTolerance = 3.0f;

    struct Band {
        int first = 0, last = -1;  // angle bins (may run past `bins`); first > last: nothing changes
    };
    struct Channel {
        std::vector<Band> bands;  // one per band of radii
    };
    int bins = 0;  // angle bins around the circle; bin k starts at k * 2 pi / bins (y down: clockwise)
    /// Band boundaries as radii over the picture's half side, from `inner` out to where its
    /// last visible texel is: bands.size() + 1 of them.
    std::vector<float> radii;
    std::vector<Channel> channels;

    bool Usable() const { return bins > 0 && radii.size() >= 2 && !channels.empty(); }
    float Inner() const { return radii.empty() ? 0 : radii.front(); }
};

/// The profile of a square picture (any 32-bit format with alpha); unusable (no
/// channels) when it is not square, too small, or changes at too many angles to gain
/// anything.
TurnProfile AnalyseTurns(SDL_Surface* picture);
