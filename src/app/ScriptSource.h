#pragma once
// Reads a headless input script whole before the game starts, so that a source that can
// never be a script (a folder, an endless device, a binary file) is refused before any
// save file is created.
#include <cstddef>
#include <istream>
#include <string>

#include "services/Result.h"

inline constexpr size_t kMaxScriptBytes = 8u * 1024u * 1024u;
inline constexpr size_t kMaxScriptLineBytes = 4096;

/// The script at `path` ("-": `standardInput`), bounded in size and line length.
Result<std::string> ReadScriptSource(const std::string& path, std::istream& standardInput);
/// The same limits for a stream already open; `name` goes into the messages.
Result<std::string> ReadScriptStream(std::istream& in, const std::string& name);
