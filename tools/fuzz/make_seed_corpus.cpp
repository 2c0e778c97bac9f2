// Writes the committed seed corpus: valid streams of both save graphs, plus a
// few shaped the way other writers may produce them.
// Build and run: tools/fuzz/run.sh --make-corpus
#include <cstdio>
#include <string>
#include <vector>

#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/NrbfWriter.h"
#include "services/nrbf/RosterFileFormat.h"

namespace {

void Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    // Opening with "wb" replaces an earlier seed of the same name. The directory must already
    // exist, since fopen does not create it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    SaveObjectCoin two{{{"Copper", 60, "1", "1", "25", "0", 0}, {"Silver", 30, "5", "5", "120", "3", 1}}};
    SaveObjectCoin many;
    for (int kind = 0; kind < 26; ++kind) {
        // The 40-digit and 23-digit amounts are larger than a 64-bit integer can hold, so these
        // seeds exercise amounts as text.
        many.CoinsData.push_back(
            {"Kind " + std::to_string(kind), kind, std::string(40, '9'), "1", "12345678901234567890123", "4", kind});
    }
    Save(dir, "coins-two", EncodeSaveObjectCoin(two));
    Save(dir, "coins-26", EncodeSaveObjectCoin(many));
    Save(dir, "coins-empty", EncodeSaveObjectCoin({}));
    Save(dir, "roster-three", EncodeSaveObject({{"MiniGame1", "MiniGame1", "MiniGame4"}}));
    Save(dir, "roster-empty", EncodeSaveObject({}));
    // Covers multi-byte characters, a repeated name and an empty name in one roster.
    Save(dir, "roster-unicode", EncodeSaveObject({{"Ωmega", "金貨", "Ωmega", ""}}));

    // Roster as an object[] of strings, one of them by reference.
    nrbf::NrbfWriter objectArray;
    // The header names the root object's id, so it must match the id 1 given to the class record
    // below. Library id 2 is tied to that class in the same way.
    objectArray.WriteHeader(1);
    objectArray.WriteBinaryLibrary(2, kSaveLibraryName);
    const nrbf::MemberDeclaration rosterMembers[] = {{"MiniGameName", nrbf::TypeInfo::ObjectArray()}};
    objectArray.WriteClassWithMembersAndTypes(1, "SaveObject", rosterMembers, 2);
    // Array 3 announces three elements, and exactly three records must follow: string 4, a
    // reference back to it, and string 5.
    objectArray.WriteArraySingleObject(3, 3);
    objectArray.WriteBinaryObjectString(4, "MiniGame2");
    objectArray.WriteMemberReference(4);
    objectArray.WriteBinaryObjectString(5, "MiniGame5");
    objectArray.WriteMessageEnd();
    Save(dir, "roster-object-array", objectArray.Bytes());

    // Coin file with untyped members, references and a later top-level string.
    nrbf::NrbfWriter untyped;
    untyped.WriteHeader(9);
    untyped.WriteBinaryLibrary(5, "Other, Version=2.0.0.0");
    const std::string_view rootMembers[] = {"CoinsData"};
    // This record carries member names but no types, so each member value has to be a record that
    // describes itself. That is why the integers below are written as typed primitives.
    untyped.WriteClassWithMembers(9, "SaveObjectCoin", rootMembers, 5);
    // A forward reference: array 10 is written after the root as a top-level record.
    untyped.WriteMemberReference(10);
    untyped.WriteBinaryArraySingle(10, 2, nrbf::TypeInfo::Class("Coin", 5));
    const std::string_view coinMembers[] = {"Name",         "Chance",        "Worth",     "BaseWorth",
                                            "UpgradeWorth", "UpgradeChance", "CoinDesign"};
    untyped.WriteClassWithMembers(11, "Coin", coinMembers, 5);
    // The name points to string 20, which appears only at the end of the stream, so it can't be
    // resolved when this coin is read.
    untyped.WriteMemberReference(20);
    untyped.WriteMemberPrimitiveTypedInt32(3);
    // Ids 12 to 15 fill the four members from Worth to UpgradeChance, in the order declared above.
    for (int32_t id = 12; id < 16; ++id) untyped.WriteBinaryObjectString(id, "7");
    untyped.WriteMemberPrimitiveTypedInt32(1);
    // The second of the two array elements is again a forward reference, to the coin with id 16
    // written next.
    untyped.WriteMemberReference(16);
    // Reuses the member layout of object 11, so the values must follow in that same order. Its
    // four amounts refer back to strings 12 to 15.
    untyped.WriteClassWithId(16, 11);
    untyped.WriteMemberReference(20);
    untyped.WriteMemberPrimitiveTypedInt32(4);
    for (int32_t id = 12; id < 16; ++id) untyped.WriteMemberReference(id);
    untyped.WriteMemberPrimitiveTypedInt32(2);
    // Supplies the name for both coins. It has to come before the message end, or their references
    // to 20 would have no target.
    untyped.WriteBinaryObjectString(20, "Shared name");
    untyped.WriteMessageEnd();
    Save(dir, "coins-untyped-references", untyped.Bytes());
    return 0;
}
