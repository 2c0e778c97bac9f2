/*
 * Asks fontconfig for the file of one upright, scalable font, bold or regular. A pattern of wishes
 * goes through the configuration's rules and the defaults, and is then matched against the
 * installed fonts.
 */
#include "backends/sdl/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
}  // namespace

Result<std::string> MatchSystemFont(bool bold) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return MakeError("fontconfig could not load its configuration");
    // Declared before both patterns, so it is destroyed after them on every return path.
    std::unique_ptr<FcConfig, void (*)(FcConfig*)> configGuard(config, FcConfigDestroy);

    Pattern pattern(FcPatternCreate());
    if (!pattern) return MakeError("out of memory asking fontconfig for a font");
    // Families rank in the order they are added: "sans-serif" counts only where DejaVu Sans is
    // missing.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch needs both substitutions done first.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return MakeError("fontconfig knows no font on this machine", ErrorKind::NotFound);
    // The path belongs to the matched pattern, so it is copied before that is destroyed.
    return std::string(reinterpret_cast<const char*>(file));
}
