/*
 * Turns a coin list into .NET's binary serialization format (NRBF) and back. Encoding writes a
 * fixed sequence of records: header, library, root object, an array of references, then the coins
 * themselves, with object ids worked out from the coin count. Decoding parses the whole message
 * first, then checks class names and member types while copying values out, and gives up at the
 * first mismatch. Encoding depends on member order, whereas decoding finds members by name.
 */
#include "coins/CoinFileFormat.h"

#include <array>
#include <string_view>

#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

// Ids must be unique within a message: 1 to 3 are fixed, coins count up from 4, and strings follow
// the last coin.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kArrayId = 3;
constexpr int32_t kFirstCoinId = 4;

// The order here is the order of the values in each coin's record. Values carry no names of their
// own, so EncodeSaveObjectCoin must write them in this same order.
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

// On failure `error` names the member and `out` is left untouched.
bool ReadText(const nrbf::ClassObject& coin, std::string_view member, std::string& out, std::string& error) {
    const nrbf::Value* value = coin.Member(member);
    if (!value) {
        error = "Coin has no member " + std::string(member);
        return false;
    }
    const std::string* text = value->AsString();
    if (!text) {
        error = "Coin." + std::string(member) + " is " + nrbf::Describe(*value) + ", not a string";
        return false;
    }
    out = *text;
    return true;
}

bool ReadInt32(const nrbf::ClassObject& coin, std::string_view member, int32_t& out, std::string& error) {
    const nrbf::Value* value = coin.Member(member);
    if (!value) {
        error = "Coin has no member " + std::string(member);
        return false;
    }
    const auto* primitive = value->AsPrimitive();
    // Only an exact Int32 is accepted; a number stored in another width is refused, not converted.
    const auto* number = primitive ? std::get_if<int32_t>(primitive) : nullptr;
    if (!number) {
        error = "Coin." + std::string(member) + " is not an Int32";
        return false;
    }
    out = *number;
    return true;
}

bool ReadCoin(const nrbf::Value& element, Coin& coin, std::string& error) {
    const nrbf::ClassObject* object = element.AsClass();
    if (!object || object->ClassName() != "Coin") {
        error = "CoinsData element is " + nrbf::Describe(element) + ", not a Coin";
        return false;
    }
    // Stops at the first bad member, so `error` describes that one. Earlier fields may be filled
    // by then, so the coin is usable only when this returns true.
    return ReadText(*object, "Name", coin.Name, error) && ReadInt32(*object, "Chance", coin.Chance, error) &&
           ReadText(*object, "Worth", coin.Worth, error) && ReadText(*object, "BaseWorth", coin.BaseWorth, error) &&
           ReadText(*object, "UpgradeWorth", coin.UpgradeWorth, error) &&
           ReadText(*object, "UpgradeChance", coin.UpgradeChance, error) &&
           ReadInt32(*object, "CoinDesign", coin.CoinDesign, error);
}

}  // namespace

std::vector<uint8_t> EncodeSaveObjectCoin(const SaveObjectCoin& save) {
    const auto count = static_cast<int32_t>(save.CoinsData.size());
    const nrbf::MemberDeclaration rootMembers[] = {{"CoinsData", nrbf::TypeInfo::Class("Coin[]", kLibraryId)}};

    nrbf::NrbfWriter writer;
    writer.WriteHeader(kRootId);
    writer.WriteBinaryLibrary(kLibraryId, kSaveLibraryName);
    writer.WriteClassWithMembersAndTypes(kRootId, "SaveObjectCoin", rootMembers, kLibraryId);
    writer.WriteMemberReference(kArrayId);
    writer.WriteBinaryArraySingle(kArrayId, count, nrbf::TypeInfo::Class("Coin", kLibraryId));
    // These point forward to coins written below, so the ids here must match the ones used there.
    for (int32_t i = 0; i < count; ++i) writer.WriteMemberReference(kFirstCoinId + i);

    // Each coin uses five string ids. With two coins, the coins are 4 and 5, the first one's
    // strings are 6 to 10 and the second one's 11 to 15.
    int32_t nextStringId = kFirstCoinId + count;
    for (int32_t i = 0; i < count; ++i) {
        const Coin& coin = save.CoinsData[static_cast<size_t>(i)];
        // Only the first coin carries the class layout; the rest point back to it.
        if (i == 0) {
            writer.WriteClassWithMembersAndTypes(kFirstCoinId, "Coin", CoinMembers(), kLibraryId);
        } else {
            writer.WriteClassWithId(kFirstCoinId + i, kFirstCoinId);
        }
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

DecodeResult<SaveObjectCoin> DecodeSaveObjectCoin(std::span<const uint8_t> bytes) {
    using Result = DecodeResult<SaveObjectCoin>;
    nrbf::ReadResult read = nrbf::NrbfReader().Read(bytes);
    if (!read.ok()) return Result::Malformed(read.error);

    // A readable message with another root is reported as WrongRoot, apart from Malformed, which
    // covers bytes or contents that cannot be read.
    const nrbf::ClassObject* root = read.root->AsClass();
    if (!root || root->ClassName() != "SaveObjectCoin") {
        return Result::WrongRoot("root is " + nrbf::Describe(*read.root) + ", not SaveObjectCoin");
    }
    const nrbf::Value* coinsData = root->Member("CoinsData");
    if (!coinsData) return Result::Malformed("SaveObjectCoin has no member CoinsData");
    // A null list is accepted as a save with no coins, while a missing member is an error.
    if (coinsData->IsNull()) return Result::Ok({});
    const nrbf::ArrayObject* array = coinsData->AsArray();
    // `lengths` has one entry per dimension.
    if (!array || array->lengths.size() != 1) {
        return Result::Malformed("CoinsData is " + nrbf::Describe(*coinsData) + ", not a one-dimensional array");
    }

    SaveObjectCoin save;
    std::string error;
    // Each element is checked before it is kept: the array's length alone sizes nothing.
    for (size_t i = 0; i < array->elements.size(); ++i) {
        Coin coin;
        if (!ReadCoin(array->elements[i], coin, error)) {
            // One bad coin rejects the whole save. The index counts from 0, as in "coin 0: Coin
            // has no member Worth".
            return Result::Malformed("coin " + std::to_string(i) + ": " + error);
        }
        save.CoinsData.push_back(std::move(coin));
    }
    return Result::Ok(std::move(save));
}
