#pragma once
// The desktop's base folders: $XDG_DATA_HOME, $XDG_STATE_HOME and $XDG_CACHE_HOME when
// they hold an absolute path (a relative one is invalid and ignored), else their
// defaults under $HOME.
#include <string>

/// `variable` (e.g. "XDG_DATA_HOME") if absolute, else $HOME/`homeRelative`
/// (e.g. ".local/share"); empty when neither is usable.
std::string XdgBaseDir(const char* variable, const char* homeRelative);

inline std::string XdgDataHome() { return XdgBaseDir("XDG_DATA_HOME", ".local/share"); }
inline std::string XdgStateHome() { return XdgBaseDir("XDG_STATE_HOME", ".local/state"); }
inline std::string XdgCacheHome() { return XdgBaseDir("XDG_CACHE_HOME", ".cache"); }
