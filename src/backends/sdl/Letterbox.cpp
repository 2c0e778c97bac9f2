/*
 * Fits the canvas by its tighter axis and centres it, so a 900x800 output gets side bars 225 wide.
 */
#include "backends/sdl/Letterbox.h"

#include <algorithm>

#include "engine/Render.h"

Letterbox::Letterbox(float outputWidth, float outputHeight) {
    outputWidth = std::max(0.0f, outputWidth);
    outputHeight = std::max(0.0f, outputHeight);
    scale_ = std::min(outputWidth / kCanvasWidth, outputHeight / kCanvasHeight);
    w_ = kCanvasWidth * scale_;
    h_ = kCanvasHeight * scale_;
    x_ = (outputWidth - w_) * 0.5f;
    y_ = (outputHeight - h_) * 0.5f;
}

Vec2 Letterbox::OutputToCanvas(Vec2 output) const {
    // Scale is 0 for an empty output or a default-made object, which would divide by zero.
    if (scale_ <= 0) return {0, 0};
    return {(output.x - x_) / scale_, (output.y - y_) / scale_};
}
