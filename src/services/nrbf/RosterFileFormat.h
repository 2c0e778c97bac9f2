#pragma once

#include <span>
#include <string>
#include <vector>

#include "services/Result.h"
#include "services/nrbf/SaveLibrary.h"

// Contents of the roster save file: the mini-game kind of each idle slot, in
// slot order.
struct SaveObject {
    std::vector<std::string> MiniGameName;

    bool operator==(const SaveObject&) const = default;
};

// Writes the roster as .NET's BinaryFormatter would: the string array's
// elements get fresh ids from 4, and a name repeated later becomes a
// reference to its first occurrence.
std::vector<uint8_t> EncodeSaveObject(const SaveObject& save);

// Accepts any well-formed stream of this graph; a null array reads as an
// empty roster.
// A well-formed stream whose root is another class fails with ErrorKind::WrongKind (the
// game treats it like a missing file); anything else wrong is ErrorKind::Malformed.
Result<SaveObject> DecodeSaveObject(std::span<const uint8_t> bytes);
