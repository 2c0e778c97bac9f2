#pragma once

#include <string_view>

// Assembly name our save classes are filed under in both save files.
inline constexpr std::string_view kSaveLibraryName = "Tapvault, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
