/*
 * Tests only for a leading slash, so an unset, empty or relative value falls through to the next
 * choice.
 */
#include "services/XdgDirs.h"

#include <cstdlib>

std::string XdgBaseDir(const char* variable, const char* homeRelative) {
    if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/" + homeRelative;
    return "";
}
