// The browser has no font files the game could open: the page always carries the game's
// own fonts, and this answer only makes the missing-font message honest.
#include "backends/sdl/SystemFonts.h"

Result<std::string> MatchSystemFont(bool) {
    return MakeError("the browser build has no system fonts, only the game's own", ErrorKind::NotFound);
}
