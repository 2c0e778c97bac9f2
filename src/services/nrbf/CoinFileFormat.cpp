/*
 * Turns a list of coins into an NRBF byte stream and back. Encoding writes the records in one
 * fixed order: header, library, root object, array of references, the coins, end mark. Objects
 * refer to each other by id, and the ids are worked out before the records they name are written.
 * Decoding lets the reader build the whole object graph first, then checks class names, member
 * names and value types while copying into plain structs, and stops at the first coin that does
 * not fit.
 */
#include "services/nrbf/CoinFileFormat.h"

#include <array>
#include <string_view>

#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/NrbfWriter.h"

namespace {

// Root, library and array have fixed ids; coins count up from 4 and the strings follow the last
// coin. With 3 coins, the coins are 4 to 6 and the strings start at 7.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kArrayId = 3;
constexpr int32_t kFirstCoinId = 4;

// This order is a contract with EncodeSaveObjectCoin: the values follow the layout without names,
// so its write calls must come in the same order and with the same types. Decoding looks members
// up by name instead.
const std::array<nrbf::MemberDeclaration, 7>& CoinMembers() {
    using nrbf::PrimitiveType;
    using nrbf::TypeInfo;
    static const std::array<nrbf::MemberDeclaration, 7> members = {{
        {"Name", TypeInfo::String()},
        {"Chance", TypeInfo::Primitive(PrimitiveType::Int32)},
        {"Worth", TypeInfo::String()},
        {"BaseWorth", TypeInfo::String()},
        {"UpgradeWorth", TypeInfo::String()},
        {"UpgradeChance", TypeInfo::String()},
        {"CoinDesign", TypeInfo::Primitive(PrimitiveType::Int32)},
    }};
    return members;
}

Status ReadText(const nrbf::ClassObject& coin, std::string_view member, std::string& out) {
    const nrbf::Value* value = coin.Member(member);
    if (!value) return MakeError("Coin has no member " + std::string(member), ErrorKind::Malformed);
    const std::string* text = value->AsString();
    if (!text) {
        return MakeError("Coin." + std::string(member) + " is " + nrbf::Describe(*value) + ", not a string",
                         ErrorKind::Malformed);
    }
    out = *text;
    return {};
}

// The stored type must be exactly Int32. A number of another width is refused, not converted, even
// if its value would fit.
Status ReadInt32(const nrbf::ClassObject& coin, std::string_view member, int32_t& out) {
    const nrbf::Value* value = coin.Member(member);
    if (!value) return MakeError("Coin has no member " + std::string(member), ErrorKind::Malformed);
    const auto* primitive = value->AsPrimitive();
    const auto* number = primitive ? std::get_if<int32_t>(primitive) : nullptr;
    if (!number) return MakeError("Coin." + std::string(member) + " is not an Int32", ErrorKind::Malformed);
    out = *number;
    return {};
}

Result<Coin> ReadCoin(const nrbf::Value& element) {
    const nrbf::ClassObject* object = element.AsClass();
    if (!object || object->ClassName() != "Coin") {
        return MakeError("CoinsData element is " + nrbf::Describe(element) + ", not a Coin", ErrorKind::Malformed);
    }
    Coin coin;
    // In member order: the first member that is wrong is the one reported.
    const Status members[] = {ReadText(*object, "Name", coin.Name),
                              ReadInt32(*object, "Chance", coin.Chance),
                              ReadText(*object, "Worth", coin.Worth),
                              ReadText(*object, "BaseWorth", coin.BaseWorth),
                              ReadText(*object, "UpgradeWorth", coin.UpgradeWorth),
                              ReadText(*object, "UpgradeChance", coin.UpgradeChance),
                              ReadInt32(*object, "CoinDesign", coin.CoinDesign)};
    // All seven reads have run by now, even after a failure, because they sit in one initialiser
    // list, which is evaluated from left to right. A coin with any bad member is dropped whole.
    for (const Status& member : members)
        if (!member) return member.error();
    return coin;
}

}  // namespace

std::vector<uint8_t> EncodeSaveObjectCoin(const SaveObjectCoin& save) {
    const auto count = static_cast<int32_t>(save.CoinsData.size());
    const nrbf::MemberDeclaration rootMembers[] = {{"CoinsData", nrbf::TypeInfo::Class("Coin[]", kLibraryId)}};

    nrbf::NrbfWriter writer;
    writer.WriteHeader(kRootId);
    writer.WriteBinaryLibrary(kLibraryId, kSaveLibraryName);
    writer.WriteClassWithMembersAndTypes(kRootId, "SaveObjectCoin", rootMembers, kLibraryId);
    // The root holds only a reference here; the array it names comes as the next record.
    writer.WriteMemberReference(kArrayId);
    writer.WriteBinaryArraySingle(kArrayId, count, nrbf::TypeInfo::Class("Coin", kLibraryId));
    // Exactly `count` references must follow the array record, one per element. They point ahead
    // to coins not written yet, so the loop below has to give coin i the same id, 4 + i.
    for (int32_t i = 0; i < count; ++i) writer.WriteMemberReference(kFirstCoinId + i);

    // Each coin uses five string ids. With 3 coins, the first coin takes 7 to 11 and the second
    // starts at 12.
    int32_t nextStringId = kFirstCoinId + count;
    for (int32_t i = 0; i < count; ++i) {
        const Coin& coin = save.CoinsData[static_cast<size_t>(i)];
        // Only the first coin carries the class layout; the rest point back to it.
        if (i == 0) {
            writer.WriteClassWithMembersAndTypes(kFirstCoinId, "Coin", CoinMembers(), kLibraryId);
        } else {
            writer.WriteClassWithId(kFirstCoinId + i, kFirstCoinId);
        }
        // Every string gets an id of its own, even when two texts are equal, so no later record
        // has to refer back to an earlier one.
        writer.WriteBinaryObjectString(nextStringId++, coin.Name);
        writer.WriteInt32(coin.Chance);
        writer.WriteBinaryObjectString(nextStringId++, coin.Worth);
        writer.WriteBinaryObjectString(nextStringId++, coin.BaseWorth);
        writer.WriteBinaryObjectString(nextStringId++, coin.UpgradeWorth);
        writer.WriteBinaryObjectString(nextStringId++, coin.UpgradeChance);
        writer.WriteInt32(coin.CoinDesign);
    }
    writer.WriteMessageEnd();
    return writer.TakeBytes();
}

Result<SaveObjectCoin> DecodeSaveObjectCoin(std::span<const uint8_t> bytes) {
    Result<nrbf::Value> read = nrbf::NrbfReader().Read(bytes);
    if (!read) return read.error();

    const nrbf::ClassObject* root = read->AsClass();
    // A readable stream with another root gets WrongKind, which lets a caller tell a different
    // sort of file from a coin save with bad contents, reported as Malformed.
    if (!root || root->ClassName() != "SaveObjectCoin") {
        return MakeError("root is " + nrbf::Describe(*read) + ", not SaveObjectCoin", ErrorKind::WrongKind);
    }
    const nrbf::Value* coinsData = root->Member("CoinsData");
    if (!coinsData) return MakeError("SaveObjectCoin has no member CoinsData", ErrorKind::Malformed);
    // A null list is accepted as a save without coins; a missing member, just above, is an error.
    if (coinsData->IsNull()) return SaveObjectCoin{};
    const nrbf::ArrayObject* array = coinsData->AsArray();
    // `lengths` has one entry per dimension, so this refuses arrays of two or more dimensions.
    if (!array || array->lengths.size() != 1) {
        return MakeError("CoinsData is " + nrbf::Describe(*coinsData) + ", not a one-dimensional array",
                         ErrorKind::Malformed);
    }

    SaveObjectCoin save;
    // Each element is checked before it is kept: the array's length alone sizes nothing.
    for (size_t i = 0; i < array->elements.size(); ++i) {
        Result<Coin> coin = ReadCoin(array->elements[i]);
        // The index, counted from 0, goes before the reason, as in "coin 2: Coin has no member
        // Worth". One bad coin fails the whole decode, so a caller never gets a shortened list.
        if (!coin) return MakeError("coin " + std::to_string(i) + ": " + coin.error().message, ErrorKind::Malformed);
        save.CoinsData.push_back(std::move(*coin));
    }
    return save;
}
