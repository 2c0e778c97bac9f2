#pragma once
// Where the 9:16 canvas sits inside a window or image of any shape: the largest
// centred rectangle of the canvas's aspect, with bars on the two other sides. Drawing
// maps canvas units to pixels through it; input maps window positions back.
#include "engine/Math.h"

class Letterbox {
public:
    Letterbox() = default;
    /// Fits the canvas into an area of outputWidth x outputHeight (pixels or window points).
    Letterbox(float outputWidth, float outputHeight);

    float X() const { return x_; }
    float Y() const { return y_; }
    float Width() const { return w_; }
    float Height() const { return h_; }
    /// Output units per canvas unit.
    float Scale() const { return scale_; }

    Vec2 CanvasToOutput(Vec2 canvas) const { return {x_ + canvas.x * scale_, y_ + canvas.y * scale_}; }
    /// Positions in the bars map outside the canvas (negative or past its size) on purpose:
    /// a drag that leaves the play area keeps moving instead of sticking to the edge.
    Vec2 OutputToCanvas(Vec2 output) const;

private:
    float x_ = 0, y_ = 0, w_ = 0, h_ = 0, scale_ = 0;
};
