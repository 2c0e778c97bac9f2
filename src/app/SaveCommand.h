#pragma once
// `tapvault save ...`: export, import, inspect, list and restore a player's saved game.
// Every subcommand works on the player's own data folder unless --data-dir is given.
#include <iosfwd>

/// argv[0] is "save". Returns the exit status (0 done, 1 refused or failed, 2 usage).
int RunSaveCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
const char* SaveUsageText();
