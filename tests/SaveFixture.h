#pragma once
// A data folder holding a level-2 save as a long-played game leaves it: a large balance,
// upgraded coins of every kind, a full roster, a scheduled reminder, device choices and a
// table of counts beside the game state.
#include <string>

#include "services/SaveDocument.h"

/// A fresh temporary folder (removed by the destructor).
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// The content of such a save (the coin kinds from the assets, upgraded).
savedoc::SaveContent LevelTwoSave(const std::string& assetsDir);
/// Writes it into `dir` through the game's commit.
void WriteLevelTwoSave(const std::string& dir, const std::string& assetsDir);
