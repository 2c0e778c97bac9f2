#pragma once
// SDL sets a texture's filter on the texture at once, while the draws it has queued run
// later: every queued draw of it would take the last filter set. Draws queued before a
// change are sent on first, so each draw keeps the filter it was given (and a part of a
// frame is filtered as the whole frame is).
#include <SDL.h>

inline void SetTextureFilter(SDL_Renderer* renderer, SDL_Texture* texture, SDL_ScaleMode mode) {
    SDL_ScaleMode current;
    if (SDL_GetTextureScaleMode(texture, &current) == 0 && current == mode) return;
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(texture, mode);
}
