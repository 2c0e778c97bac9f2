#pragma once
// The machine's own fonts, for when the game's bundled font files are missing.
#include <string>

#include "services/Result.h"

/// The file of the installed font that fontconfig picks for DejaVu Sans (bold or
/// regular). Fontconfig answers with its closest match, so any machine with one
/// scalable font gets a file. Fails only when fontconfig has no font at all.
Result<std::string> MatchSystemFont(bool bold);
