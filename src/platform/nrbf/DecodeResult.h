#pragma once

#include <string>
#include <string_view>
#include <utility>

// Outcome of decoding one of the game's save files. A well-formed stream whose
// root is some other class is told apart from damage: the game treats the
// first like a missing file and moves the second aside.
enum class DecodeStatus { Ok, WrongRootClass, Malformed };

template <typename T>
struct DecodeResult {
    DecodeStatus status = DecodeStatus::Malformed;
    T value{};
    std::string error;  // why it is not Ok

    bool ok() const { return status == DecodeStatus::Ok; }

    static DecodeResult Ok(T value) { return {DecodeStatus::Ok, std::move(value), {}}; }
    static DecodeResult WrongRoot(std::string why) { return {DecodeStatus::WrongRootClass, T{}, std::move(why)}; }
    static DecodeResult Malformed(std::string why) { return {DecodeStatus::Malformed, T{}, std::move(why)}; }
};

// Assembly name our save classes are filed under in both save files.
inline constexpr std::string_view kSaveLibraryName = "Tapvault, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
