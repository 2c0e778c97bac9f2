#pragma once

#include <cstdint>
#include <string>

// Enumerations and type descriptors of the .NET binary serialization stream
// (MS-NRBF), shared by the reader and the writer. The numeric values are the
// bytes that appear on disk, so they must never be renumbered.
namespace nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// Declared type of a class member or of array elements: the BinaryType plus
// whatever extra information that kind carries on the wire.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitiveType = PrimitiveType::Int32;  // Primitive, PrimitiveArray
    std::string className;                               // SystemClass, Class
    int32_t libraryId = 0;                               // Class

    static TypeInfo Primitive(PrimitiveType type) { return {BinaryType::Primitive, type, {}, 0}; }
    static TypeInfo String() { return {BinaryType::String, PrimitiveType::Int32, {}, 0}; }
    static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::Int32, {}, 0}; }
    static TypeInfo StringArray() { return {BinaryType::StringArray, PrimitiveType::Int32, {}, 0}; }
    static TypeInfo ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Int32, {}, 0}; }
    static TypeInfo Class(std::string name, int32_t library) {
        return {BinaryType::Class, PrimitiveType::Int32, std::move(name), library};
    }
};

// A member name with its declared type, as listed in a class record.
struct MemberDeclaration {
    std::string name;
    TypeInfo type;
};

}  // namespace nrbf
