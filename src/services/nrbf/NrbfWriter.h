#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "services/nrbf/NrbfRecordTypes.h"

namespace nrbf {

// Appends MS-NRBF records to a byte buffer, one call per record. It knows the
// wire layout of each record but nothing about object graphs: callers pick the
// object ids and the record order, which is what lets the save formats pin
// down their exact bytes. Text is written as length-prefixed UTF-8; ill-formed
// UTF-8 is repaired to U+FFFD so every file written reads back.
class NrbfWriter {
public:
    void WriteHeader(int32_t rootId, int32_t headerId = -1);
    void WriteBinaryLibrary(int32_t libraryId, std::string_view libraryName);
    void WriteClassWithMembersAndTypes(int32_t objectId, std::string_view className,
                                       std::span<const MemberDeclaration> members, int32_t libraryId);
    // Untyped variant: every member value that follows must be a record.
    void WriteClassWithMembers(int32_t objectId, std::string_view className,
                               std::span<const std::string_view> memberNames, int32_t libraryId);
    void WriteClassWithId(int32_t objectId, int32_t metadataId);
    void WriteBinaryObjectString(int32_t objectId, std::string_view text);
    void WriteMemberReference(int32_t referencedId);
    void WriteObjectNull();
    void WriteObjectNullMultiple(int32_t count);
    void WriteMemberPrimitiveTypedInt32(int32_t value);
    // One-dimensional BinaryArray; the elements follow as separate calls.
    void WriteBinaryArraySingle(int32_t objectId, int32_t length, const TypeInfo& elementType);
    void WriteArraySingleString(int32_t objectId, int32_t length);
    void WriteArraySingleObject(int32_t objectId, int32_t length);
    void WriteMessageEnd();

    // Untyped primitive values, as they follow a typed class record.
    void WriteInt32(int32_t value);
    void WriteByte(uint8_t value);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    void WriteRecordType(RecordType type);
    void WriteLengthPrefixedString(std::string_view text);
    void WriteClassInfo(int32_t objectId, std::string_view className, size_t memberCount);
    void WriteTypeExtra(const TypeInfo& type);

    std::vector<uint8_t> bytes_;
};

}  // namespace nrbf
