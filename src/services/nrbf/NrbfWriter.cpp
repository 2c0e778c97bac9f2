/*
 * Serializes .NET binary-format records by appending bytes to one growing buffer. The record
 * methods put a type byte first and then their fields through the shared integer, string and type
 * helpers, so byte order and text encoding are decided in one place. Nothing is checked against
 * earlier calls: the caller must write the header first, follow a class or array record with
 * exactly the values it announced, and finish with the message end.
 */
#include "services/nrbf/NrbfWriter.h"

#include <string>

#include "services/nrbf/Utf8.h"

namespace nrbf {

void NrbfWriter::WriteRecordType(RecordType type) { bytes_.push_back(static_cast<uint8_t>(type)); }

void NrbfWriter::WriteByte(uint8_t value) { bytes_.push_back(value); }

// Emits the least significant byte first whatever the host's byte order. The unsigned copy keeps
// the shifts free of sign extension: 300 becomes 2C 01 00 00 and -1 becomes FF FF FF FF.
void NrbfWriter::WriteInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(bits >> shift));
}

void NrbfWriter::WriteLengthPrefixedString(std::string_view text) {
    // Repair has to come before the length is taken, because a replacement character occupies
    // three bytes and may stand in for a single bad one.
    const std::string repaired = RepairUtf8(text);
    // Seven bits per byte, low group first, high bit set while more follow.
    auto length = static_cast<uint32_t>(repaired.size());
    // The body runs at least once, so an empty string still gets its single zero length byte. A
    // length of 300 gives AC 02: the low seven bits are 2C, marked with 80 because 2 remains.
    do {
        uint8_t group = length & 0x7F;
        length >>= 7;
        if (length != 0) group |= 0x80;
        bytes_.push_back(group);
    } while (length != 0);
    bytes_.insert(bytes_.end(), repaired.begin(), repaired.end());
}

// The root id must match the object id given to the record that is the graph's root, since a
// reader starts from there.
void NrbfWriter::WriteHeader(int32_t rootId, int32_t headerId) {
    WriteRecordType(RecordType::SerializedStreamHeader);
    WriteInt32(rootId);
    WriteInt32(headerId);
    WriteInt32(1);  // major version
    WriteInt32(0);  // minor version
}

void NrbfWriter::WriteBinaryLibrary(int32_t libraryId, std::string_view libraryName) {
    WriteRecordType(RecordType::BinaryLibrary);
    WriteInt32(libraryId);
    WriteLengthPrefixedString(libraryName);
}

// Common front part of both class records. The member names must follow directly, exactly as many
// as the count says.
void NrbfWriter::WriteClassInfo(int32_t objectId, std::string_view className, size_t memberCount) {
    WriteInt32(objectId);
    WriteLengthPrefixedString(className);
    WriteInt32(static_cast<int32_t>(memberCount));
}

// Writes what a type needs beyond its BinaryType byte, for class members and array elements alike.
// The last four kinds add nothing, and even a placeholder byte there would shift everything after
// it.
void NrbfWriter::WriteTypeExtra(const TypeInfo& type) {
    switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            bytes_.push_back(static_cast<uint8_t>(type.primitiveType));
            break;
        case BinaryType::SystemClass:
            WriteLengthPrefixedString(type.className);
            break;
        case BinaryType::Class:
            WriteLengthPrefixedString(type.className);
            WriteInt32(type.libraryId);
            break;
        case BinaryType::String:
        case BinaryType::Object:
        case BinaryType::ObjectArray:
        case BinaryType::StringArray:
            break;
    }
}

void NrbfWriter::WriteClassWithMembersAndTypes(int32_t objectId, std::string_view className,
                                               std::span<const MemberDeclaration> members, int32_t libraryId) {
    WriteRecordType(RecordType::ClassWithMembersAndTypes);
    WriteClassInfo(objectId, className, members.size());
    // The format groups this data by column, not by member, hence three passes in the same member
    // order. For an Int32 member followed by a String member, the type bytes are 00 01 and the
    // extras are just 08, as String has none.
    for (const auto& member : members) WriteLengthPrefixedString(member.name);
    for (const auto& member : members) bytes_.push_back(static_cast<uint8_t>(member.type.binaryType));
    for (const auto& member : members) WriteTypeExtra(member.type);
    WriteInt32(libraryId);
}

void NrbfWriter::WriteClassWithMembers(int32_t objectId, std::string_view className,
                                       std::span<const std::string_view> memberNames, int32_t libraryId) {
    WriteRecordType(RecordType::ClassWithMembers);
    WriteClassInfo(objectId, className, memberNames.size());
    for (auto name : memberNames) WriteLengthPrefixedString(name);
    WriteInt32(libraryId);
}

// Reuses the member layout of an earlier class record, so metadataId must be the id of an object
// whose class was already written in full. Only the member values follow.
void NrbfWriter::WriteClassWithId(int32_t objectId, int32_t metadataId) {
    WriteRecordType(RecordType::ClassWithId);
    WriteInt32(objectId);
    WriteInt32(metadataId);
}

void NrbfWriter::WriteBinaryObjectString(int32_t objectId, std::string_view text) {
    WriteRecordType(RecordType::BinaryObjectString);
    WriteInt32(objectId);
    WriteLengthPrefixedString(text);
}

void NrbfWriter::WriteMemberReference(int32_t referencedId) {
    WriteRecordType(RecordType::MemberReference);
    WriteInt32(referencedId);
}

void NrbfWriter::WriteObjectNull() { WriteRecordType(RecordType::ObjectNull); }

void NrbfWriter::WriteObjectNullMultiple(int32_t count) {
    // The short form holds the count in one byte, so 255 is the largest that fits: 255 gives 0D
    // FF, while 256 gives 0E 00 01 00 00.
    if (count >= 0 && count < 256) {
        WriteRecordType(RecordType::ObjectNullMultiple256);
        bytes_.push_back(static_cast<uint8_t>(count));
    } else {
        WriteRecordType(RecordType::ObjectNullMultiple);
        WriteInt32(count);
    }
}

// Carries its own type byte, which lets an integer stand where no primitive type was declared,
// such as after WriteClassWithMembers. WriteInt32 alone suits members declared as Int32.
void NrbfWriter::WriteMemberPrimitiveTypedInt32(int32_t value) {
    WriteRecordType(RecordType::MemberPrimitiveTyped);
    bytes_.push_back(static_cast<uint8_t>(PrimitiveType::Int32));
    WriteInt32(value);
}

void NrbfWriter::WriteBinaryArraySingle(int32_t objectId, int32_t length, const TypeInfo& elementType) {
    WriteRecordType(RecordType::BinaryArray);
    WriteInt32(objectId);
    // The Single kind has no lower bounds, so the one length is followed directly by the element
    // type.
    bytes_.push_back(static_cast<uint8_t>(BinaryArrayType::Single));
    WriteInt32(1);  // rank
    WriteInt32(length);
    bytes_.push_back(static_cast<uint8_t>(elementType.binaryType));
    WriteTypeExtra(elementType);
}

void NrbfWriter::WriteArraySingleString(int32_t objectId, int32_t length) {
    WriteRecordType(RecordType::ArraySingleString);
    WriteInt32(objectId);
    WriteInt32(length);
}

void NrbfWriter::WriteArraySingleObject(int32_t objectId, int32_t length) {
    WriteRecordType(RecordType::ArraySingleObject);
    WriteInt32(objectId);
    WriteInt32(length);
}

void NrbfWriter::WriteMessageEnd() { WriteRecordType(RecordType::MessageEnd); }

}  // namespace nrbf
