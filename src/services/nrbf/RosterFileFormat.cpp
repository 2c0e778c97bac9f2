#include "services/nrbf/RosterFileFormat.h"

#include <unordered_map>

#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/NrbfWriter.h"

namespace {

constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kArrayId = 3;
constexpr int32_t kFirstStringId = 4;

}  // namespace

std::vector<uint8_t> EncodeSaveObject(const SaveObject& save) {
    const nrbf::MemberDeclaration rootMembers[] = {{"MiniGameName", nrbf::TypeInfo::StringArray()}};

    nrbf::NrbfWriter writer;
    writer.WriteHeader(kRootId);
    writer.WriteBinaryLibrary(kLibraryId, kSaveLibraryName);
    writer.WriteClassWithMembersAndTypes(kRootId, "SaveObject", rootMembers, kLibraryId);
    writer.WriteMemberReference(kArrayId);
    writer.WriteArraySingleString(kArrayId, static_cast<int32_t>(save.MiniGameName.size()));

    // Kind names are shared constant strings in the game, so .NET writes each
    // distinct one once and refers back to it.
    std::unordered_map<std::string, int32_t> writtenIds;
    int32_t nextId = kFirstStringId;
    for (const auto& name : save.MiniGameName) {
        auto [entry, isNew] = writtenIds.emplace(name, nextId);
        if (isNew) {
            writer.WriteBinaryObjectString(nextId++, name);
        } else {
            writer.WriteMemberReference(entry->second);
        }
    }
    writer.WriteMessageEnd();
    return writer.TakeBytes();
}

Result<SaveObject> DecodeSaveObject(std::span<const uint8_t> bytes) {
    Result<nrbf::Value> read = nrbf::NrbfReader().Read(bytes);
    if (!read) return read.error();

    const nrbf::ClassObject* root = read->AsClass();
    if (!root || root->ClassName() != "SaveObject") {
        return MakeError("root is " + nrbf::Describe(*read) + ", not SaveObject", ErrorKind::WrongKind);
    }
    const nrbf::Value* names = root->Member("MiniGameName");
    // A SaveObject without the array holds no mini games, like an empty one.
    if (!names) return SaveObject{};
    if (names->IsNull()) return SaveObject{};
    const nrbf::ArrayObject* array = names->AsArray();
    if (!array || array->lengths.size() != 1) {
        return MakeError("MiniGameName is " + nrbf::Describe(*names) + ", not a one-dimensional array",
                         ErrorKind::Malformed);
    }

    SaveObject save;
    for (size_t i = 0; i < array->elements.size(); ++i) {
        // An empty slot holds no mini game; the others are kept rather than lost with it.
        if (array->elements[i].IsNull()) continue;
        const std::string* text = array->elements[i].AsString();
        if (!text) {
            return MakeError(
                "MiniGameName[" + std::to_string(i) + "] is " + nrbf::Describe(array->elements[i]) + ", not a string",
                ErrorKind::Malformed);
        }
        save.MiniGameName.push_back(*text);
    }
    return save;
}
