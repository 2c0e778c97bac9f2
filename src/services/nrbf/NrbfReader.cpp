/*
 * Turns the bytes of a .NET binary serialization stream into a graph of Value nodes, or into a
 * Malformed error that carries the first problem found. A StreamParser is built for one Read call
 * and works in three stages whose order matters: parse the records and register objects by id,
 * fill in references once the ids are known, then reject cycles and overly tall graphs before the
 * root is handed out. The parsing helpers share one cursor, pos_, and one error string. Counts
 * from the stream are checked against caps or the bytes left before memory is sized from them.
 */
#include "services/nrbf/NrbfReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/nrbf/NrbfRecordTypes.h"
#include "services/nrbf/Utf8.h"

namespace nrbf {
namespace {

// Everything needed to read the member values of a class record, kept so
// later ClassWithId records can reuse it.
struct ClassMetadata {
    std::shared_ptr<const ClassInfo> info;
    // False for record kinds that carry no member types. memberTypes is then empty and must not be
    // indexed, and the members are read as records.
    bool typed = false;
    std::vector<TypeInfo> memberTypes;
};

// What one record in a value position produced: a value, a reference still
// to be resolved, or a run of nulls (arrays only).
struct Slot {
    // Decides which fields below mean something: value for Value, referencedId and referenceOffset
    // for Reference, nullCount for Nulls.
    enum class Kind { Value, Reference, Nulls };
    Kind kind = Kind::Value;
    Value value;
    int32_t referencedId = 0;
    // Kept because a missing target is noticed only in ResolveReferences, long after the cursor
    // has moved on.
    size_t referenceOffset = 0;
    size_t nullCount = 0;
};

// A place in the graph still waiting for its object. ResolveReferences writes through slot, so it
// may only point into a container that will not grow again; ReadElements leaves it null until its
// vector is complete.
struct PendingReference {
    Value* slot;
    int32_t id;
    size_t offset;
};

// Accepts 1 to 16 except 4, which leaves 15 codes, as many as Primitive has alternatives.
// ReadPrimitiveType casts a byte to the enum only after this check.
bool IsValuePrimitive(uint8_t type) { return (type >= 1 && type <= 16) && type != 4; }

// A lower bound that ReadElements divides the remaining bytes by: with 10 bytes left, at most 10 /
// 4 = 2 Int32 elements can follow. A result that is too large would refuse valid arrays.
size_t MinimumEncodedSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        // Exact for Boolean, Byte and SByte. Char takes at least one UTF-8 byte and Decimal at
        // least its length prefix.
        default:
            return 1;
    }
}

// Decimal.ToString() with the invariant culture: optional minus, digits,
// optional fraction. Anything else would not parse back in .NET either.
bool IsDecimalText(std::string_view text) {
    // pos must land exactly on the end of the text: "-12.50" passes, while "-", ".5", "1." and
    // "1e5" fail.
    size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') ++pos;
    // Skips a run of digits and reports whether there was at least one, which makes digits
    // mandatory on both sides of the point.
    auto digits = [&] {
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos > start;
    };
    if (!digits()) return false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!digits()) return false;
    }
    return pos == text.size();
}

// Picks the records that define an object with its own id and may therefore stand at the top
// level. ParseStream refuses references, nulls and typed primitives there, since they only fill a
// member or an element.
bool IsObjectRecord(RecordType type) {
    switch (type) {
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return true;
        default:
            return false;
    }
}

// One pass over one stream. Functions return false after recording the first
// error; nothing here throws on bad input.
class StreamParser {
public:
    // limits is kept by reference and must outlive the parser. A null log turns record logging
    // off.
    StreamParser(std::span<const uint8_t> bytes, const ReaderLimits& limits, ReadLog* log)
        : bytes_(bytes), limits_(limits), log_(log) {}

    // CheckGraphShape has to follow ResolveReferences, because only references can close a cycle.
    // The root is looked up by id at the end, so its record may stand anywhere in the stream.
    Result<Value> Run() {
        if (ParseStream() && ResolveReferences() && CheckGraphShape()) {
            auto root = objects_.find(rootId_);
            if (root != objects_.end()) return root->second;
            FailGraph("root object " + std::to_string(rootId_) + " is not in the stream");
        }
        BreakLinks();
        return MakeError(error_, ErrorKind::Malformed);
    }

private:
    // Relies on pos_ never passing the end: the unsigned subtraction would wrap to a huge number
    // and defeat the bounds checks. Code that advances pos_ must check first.
    size_t Left() const { return bytes_.size() - pos_; }

    // The log's entry of the record that starts at `offset` (npos without a log).
    size_t Note(size_t offset, uint8_t type) {
        // The entry is added as soon as the type byte is read, so the log of a failed read still
        // ends with the record that stopped it.
        if (!log_) return std::string::npos;
        log_->records.push_back({offset, RecordTypeName(type), -1, {}});
        return log_->records.size() - 1;
    }
    // Completes the entry made by Note once the id and a summary are known; a record with nothing
    // to add, such as ObjectNull, keeps -1 and an empty text. An index is passed because it stays
    // valid when the log grows.
    void Detail(size_t note, int64_t objectId, std::string text) {
        if (!log_ || note == std::string::npos) return;
        log_->records[note].objectId = objectId;
        log_->records[note].text = std::move(text);
    }

    // Keeps the first message and ignores later ones, so the innermost cause is what gets
    // reported. Returning false lets callers fail in a single return statement.
    bool FailAt(size_t offset, const std::string& message) {
        if (error_.empty()) error_ = "at byte " + std::to_string(offset) + ": " + message;
        return false;
    }
    // Reports the cursor as it stands, which is often just after the offending bytes. Use FailAt
    // with a saved offset when the message should point at the start of a record.
    bool Fail(const std::string& message) { return FailAt(pos_, message); }
    // For problems of the linked graph, which belong to no single byte offset.
    bool FailGraph(const std::string& message) {
        if (error_.empty()) error_ = message;
        return false;
    }

    // size may be at most 8. The bytes 2C 01 00 00 give 0x2C | 0x01 << 8 = 300. Each byte is
    // widened to 64 bits before the shift, as the upper ones would not fit an int. On short input
    // neither out nor pos_ changes.
    bool ReadLittleEndian(size_t size, uint64_t& out) {
        if (Left() < size) return Fail("unexpected end of data");
        out = 0;
        for (size_t i = 0; i < size; ++i) out |= uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += size;
        return true;
    }

    bool ReadByte(uint8_t& out) {
        if (Left() < 1) return Fail("unexpected end of data");
        out = bytes_[pos_++];
        return true;
    }

    // The casts keep the bit pattern, so FF FF FF FF becomes -1. Ids may be negative; values that
    // must not be go through ReadCount.
    bool ReadInt32(int32_t& out) {
        uint64_t bits = 0;
        if (!ReadLittleEndian(4, bits)) return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }

    // Zero is accepted. After success the value converts to size_t without loss, which the callers
    // rely on.
    bool ReadCount(int32_t& out, const char* what) {
        if (!ReadInt32(out)) return false;
        if (out < 0) return Fail(std::string("negative ") + what);
        return true;
    }

    // The length prefix holds seven bits per byte, lowest group first, with the high bit meaning
    // that more follows: AC 02 is 0x2C | 2 << 7 = 300. A fifth byte may add just three bits, 28 +
    // 3 = 31, which keeps the length below 2^31. That check also ends the loop, since a
    // continuation bit there exceeds 0x07.
    bool ReadString(std::string& out) {
        const size_t start = pos_;
        uint32_t length = 0;
        for (int group = 0;; ++group) {
            uint8_t byte = 0;
            if (!ReadByte(byte)) return false;
            if (group == 4 && byte > 0x07) return FailAt(start, "string length prefix too large");
            length |= uint32_t{byte & 0x7Fu} << (7 * group);
            if ((byte & 0x80) == 0) break;
        }
        // Tested before assign, so a short stream that claims a huge string allocates nothing for
        // it.
        if (length > Left()) return FailAt(start, "string length past the end of data");
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        if (!IsValidUtf8(out)) return FailAt(start, "string is not valid UTF-8");
        pos_ += length;
        return true;
    }

    // With the constant below, this sets the budget for nulls that come from runs: a 100-byte
    // stream may expand to 4 * 100 + 1024 = 1424 of them.
    static constexpr size_t kNullsPerStreamByte = 4;
    static constexpr size_t kNullsAlwaysAllowed = 1024;
    // Summed over all arrays of the stream, so the budget is not renewed for each array.
    size_t nullsExpanded_ = 0;

    // Charges members and elements to one total before they are read. totalValues_ never exceeds
    // the cap, so the subtraction cannot wrap, whereas adding count first could overflow. With a
    // cap of 100 and 90 used, 10 more pass and 11 fail.
    bool CountValues(size_t count) {
        if (count > limits_.maxTotalValues - totalValues_) return Fail("too many values in stream");
        totalValues_ += count;
        return true;
    }

    // Reads a bare value with no record type byte in front. Typed class members, elements of
    // primitive arrays and the payload of MemberPrimitiveTyped are stored this way.
    bool ReadRawPrimitive(PrimitiveType type, Primitive& out) {
        uint64_t bits = 0;
        switch (type) {
            case PrimitiveType::Boolean: {
                uint8_t byte = 0;
                if (!ReadByte(byte)) return false;
                if (byte > 1) return Fail("boolean is neither 0 nor 1");
                out = byte == 1;
                return true;
            }
            case PrimitiveType::Char: {
                // A code point takes at most four bytes in UTF-8, so the view ends there. The
                // decoder reports through used how many bytes belong to this char, and the cursor
                // moves by that number.
                const std::string_view rest(reinterpret_cast<const char*>(bytes_.data() + pos_),
                                            std::min<size_t>(Left(), 4));
                size_t used = 0;
                auto codePoint = DecodeUtf8CodePoint(rest, used);
                if (!codePoint) return Fail("char is not valid UTF-8");
                pos_ += used;
                out = Char{*codePoint};
                return true;
            }
            case PrimitiveType::Decimal: {
                std::string text;
                if (!ReadString(text)) return false;
                if (!IsDecimalText(text)) return Fail("decimal is not a number");
                out = Decimal{std::move(text)};
                return true;
            }
            case PrimitiveType::Double: {
                if (!ReadLittleEndian(8, bits)) return false;
                double value = 0;
                // Copies the bits unchanged; a static_cast would convert the integer's numeric
                // value instead.
                std::memcpy(&value, &bits, sizeof value);
                out = value;
                return true;
            }
            case PrimitiveType::Single: {
                if (!ReadLittleEndian(4, bits)) return false;
                // Narrowed first so that memcpy takes the low four bytes whatever the byte order
                // of the host.
                const auto narrow = static_cast<uint32_t>(bits);
                float value = 0;
                std::memcpy(&value, &narrow, sizeof value);
                out = value;
                return true;
            }
            default:
                return ReadIntegerPrimitive(type, out);
        }
    }

    /// The whole-number kinds and the tick counts, read as little-endian bits.
    bool ReadIntegerPrimitive(PrimitiveType type, Primitive& out) {
        // The casts pick the alternative stored in the variant, so their exact types matter.
        // Signed kinds go through the unsigned type of the same width: the byte FF is 255 for Byte
        // and -1 for SByte.
        uint64_t bits = 0;
        switch (type) {
            case PrimitiveType::Byte:
                if (!ReadLittleEndian(1, bits)) return false;
                out = static_cast<uint8_t>(bits);
                return true;
            case PrimitiveType::SByte:
                if (!ReadLittleEndian(1, bits)) return false;
                out = static_cast<int8_t>(static_cast<uint8_t>(bits));
                return true;
            case PrimitiveType::Int16:
                if (!ReadLittleEndian(2, bits)) return false;
                out = static_cast<int16_t>(static_cast<uint16_t>(bits));
                return true;
            case PrimitiveType::UInt16:
                if (!ReadLittleEndian(2, bits)) return false;
                out = static_cast<uint16_t>(bits);
                return true;
            case PrimitiveType::Int32:
                if (!ReadLittleEndian(4, bits)) return false;
                out = static_cast<int32_t>(static_cast<uint32_t>(bits));
                return true;
            case PrimitiveType::UInt32:
                if (!ReadLittleEndian(4, bits)) return false;
                out = static_cast<uint32_t>(bits);
                return true;
            case PrimitiveType::Int64:
                if (!ReadLittleEndian(8, bits)) return false;
                out = static_cast<int64_t>(bits);
                return true;
            case PrimitiveType::UInt64:
                if (!ReadLittleEndian(8, bits)) return false;
                out = bits;
                return true;
            case PrimitiveType::TimeSpan:
                if (!ReadLittleEndian(8, bits)) return false;
                out = TimeSpan{static_cast<int64_t>(bits)};
                return true;
            case PrimitiveType::DateTime:
                if (!ReadLittleEndian(8, bits)) return false;
                out = DateTime{bits};
                return true;
            default:
                break;
        }
        return Fail("invalid primitive type " + std::to_string(static_cast<int>(type)));
    }

    bool ReadPrimitiveType(PrimitiveType& out) {
        uint8_t byte = 0;
        if (!ReadByte(byte)) return false;
        if (!IsValuePrimitive(byte)) {
            // The byte is already consumed, so pos_ - 1 points back at it.
            return FailAt(pos_ - 1, "invalid primitive type " + std::to_string(byte));
        }
        out = static_cast<PrimitiveType>(byte);
        return true;
    }

    bool ReadBinaryType(BinaryType& out) {
        uint8_t byte = 0;
        if (!ReadByte(byte)) return false;
        // Treats PrimitiveArray as the highest code. A member type numbered above it would be
        // refused until this test changes.
        if (byte > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
            return FailAt(pos_ - 1, "invalid member type " + std::to_string(byte));
        }
        out = static_cast<BinaryType>(byte);
        return true;
    }

    // Reads what follows the type byte: a primitive code, a class name, or a class name with a
    // library id. These bytes must be consumed even when the result is not needed later, or the
    // cursor would stop in the middle of the record.
    bool ReadTypeExtra(TypeInfo& type) {
        switch (type.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                return ReadPrimitiveType(type.primitiveType);
            case BinaryType::SystemClass:
                return ReadString(type.className);
            case BinaryType::Class:
                return ReadString(type.className) && ReadInt32(type.libraryId);
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                return true;
        }
        return Fail("invalid member type");
    }

    // Makes the object available to references under its id. emplace leaves an existing entry
    // alone, and a duplicate is an error because references to that id would be ambiguous.
    bool Register(int32_t objectId, Value node, size_t offset) {
        if (!objects_.emplace(objectId, std::move(node)).second) {
            return FailAt(offset, "duplicate object id " + std::to_string(objectId));
        }
        return true;
    }

    // Library ids live in a map of their own, so an object may use the same number.
    bool ReadLibrary(size_t note) {
        const size_t start = pos_;
        int32_t libraryId = 0;
        std::string name;
        if (!ReadInt32(libraryId) || !ReadString(name)) return false;
        // Logged before emplace, which may move the name away.
        Detail(note, libraryId, name);
        if (!libraries_.emplace(libraryId, std::move(name)).second) {
            return FailAt(start, "duplicate library id " + std::to_string(libraryId));
        }
        return true;
    }

    // Reads the header, then top-level records until MessageEnd. That record is the only way to
    // succeed, so a truncated stream ends in a read error.
    bool ParseStream() {
        uint8_t type = 0;
        if (!ReadByte(type)) return false;
        const size_t header = Note(0, type);
        if (type != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            return FailAt(0, "stream does not start with a serialization header");
        }
        int32_t headerId = 0, major = 0, minor = 0;
        // headerId is read just to step over it; rootId_ is used by Run once the graph is
        // complete.
        if (!ReadInt32(rootId_) || !ReadInt32(headerId) || !ReadInt32(major) || !ReadInt32(minor)) {
            return false;
        }
        Detail(header, -1, "root " + std::to_string(rootId_));
        if (major != 1 || minor != 0) return Fail("unsupported format version");
        for (;;) {
            const size_t start = pos_;
            if (!ReadByte(type)) return false;
            const auto record = static_cast<RecordType>(type);
            const size_t note = Note(start, type);
            if (record == RecordType::MessageEnd) {
                if (Left() != 0) return Fail("data after the end of the message");
                return true;
            }
            if (record == RecordType::BinaryLibrary) {
                if (!ReadLibrary(note)) return false;
            } else if (IsObjectRecord(record)) {
                // The value can be dropped because reading the record has registered the object in
                // objects_, where Run and the references find it by id.
                Slot ignored;
                if (!ReadRecordBody(record, start, 0, false, ignored, note)) return false;
            } else {
                return FailAt(start, "record type " + std::to_string(type) + " is not allowed here");
            }
        }
    }

    // Reads the record at the current position as a value; BinaryLibrary
    // records may precede it.
    bool ReadValueRecord(size_t depth, bool inArray, Slot& out) {
        for (;;) {
            // Taken anew in each round, so errors point at the value record and not at a library
            // before it. Looping over libraries instead of recursing keeps a long row of them off
            // the stack.
            const size_t start = pos_;
            uint8_t type = 0;
            if (!ReadByte(type)) return false;
            const auto record = static_cast<RecordType>(type);
            const size_t note = Note(start, type);
            if (record == RecordType::BinaryLibrary) {
                if (!ReadLibrary(note)) return false;
                continue;
            }
            return ReadRecordBody(record, start, depth, inArray, out, note);
        }
    }

    // The type byte is already consumed and start is its offset. Callers pass a fresh Slot whose
    // kind is Value, so cases that yield a value fill out.value, while a reference or a run of
    // nulls must set kind as well.
    bool ReadRecordBody(RecordType record, size_t start, size_t depth, bool inArray, Slot& out,
                        size_t note = std::string::npos) {
        // Bounds the recursion through ReadClass or ReadElements and back by way of
        // ReadValueRecord. Top-level objects have depth 0 and each level of nesting adds one.
        if (depth > limits_.maxDepth) return FailAt(start, "objects nested too deeply");
        switch (record) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ReadClass(record, start, depth, out.value, note);
            case RecordType::BinaryObjectString:
                return ReadStringObject(start, out.value, note);
            case RecordType::BinaryArray:
                return ReadBinaryArray(start, depth, out.value, note);
            case RecordType::ArraySinglePrimitive:
                return ReadArraySinglePrimitive(start, depth, out.value, note);
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return ReadArraySingleRecords(start, depth, out.value, note);
            case RecordType::MemberPrimitiveTyped: {
                PrimitiveType type = PrimitiveType::Int32;
                Primitive primitive;
                if (!ReadPrimitiveType(type) || !ReadRawPrimitive(type, primitive)) return false;
                out.value.data = std::move(primitive);
                return true;
            }
            case RecordType::MemberReference:
                out.kind = Slot::Kind::Reference;
                out.referenceOffset = start;
                if (!ReadInt32(out.referencedId)) return false;
                Detail(note, -1, "to " + std::to_string(out.referencedId));
                return true;
            case RecordType::ObjectNull:
                out.value.data = Null{};
                return true;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // A class member is a single slot, so there is nowhere to put a run.
                if (!inArray) return FailAt(start, "run of nulls outside an array");
                int32_t count = 0;
                if (record == RecordType::ObjectNullMultiple256) {
                    uint8_t small = 0;
                    if (!ReadByte(small)) return false;
                    count = small;
                } else if (!ReadCount(count, "null count")) {
                    return false;
                }
                // ReadElements does the expansion, because only it knows how many elements are
                // still open. A count of zero is accepted and adds nothing.
                out.kind = Slot::Kind::Nulls;
                out.nullCount = static_cast<size_t>(count);
                return true;
            }
            default:
                return FailAt(start, "unexpected record type " + std::to_string(static_cast<int>(record)));
        }
    }

    // objectId is returned apart from info, because info is shared by later instances while the id
    // belongs to this object alone.
    bool ReadClassInfo(ClassInfo& info, int32_t& objectId) {
        int32_t count = 0;
        if (!ReadInt32(objectId) || !ReadString(info.name) || !ReadCount(count, "member count")) {
            return false;
        }
        const auto members = static_cast<size_t>(count);
        if (members > limits_.maxMembers) return Fail("class has too many members");
        // Each name takes at least its length byte, so a larger count cannot be true. Tested
        // before the resize.
        if (members > Left()) return Fail("member count past the end of data");
        info.memberNames.resize(members);
        for (auto& name : info.memberNames) {
            if (!ReadString(name)) return false;
        }
        return true;
    }

    // Two loops are needed because the stream stores all type bytes first and the extra data after
    // them. For an int member followed by a string member that is two type bytes, then the
    // primitive code of the first.
    bool ReadMemberTypes(size_t count, std::vector<TypeInfo>& types) {
        if (count > Left()) return Fail("member types past the end of data");
        types.resize(count);
        for (auto& type : types) {
            if (!ReadBinaryType(type.binaryType)) return false;
        }
        for (auto& type : types) {
            if (!ReadTypeExtra(type)) return false;
        }
        return true;
    }

    // Obtains the class description, either from this record or from an earlier one named by
    // ClassWithId, then creates and registers the object, and reads the members last.
    bool ReadClass(RecordType record, size_t start, size_t depth, Value& out, size_t note) {
        int32_t objectId = 0;
        std::shared_ptr<const ClassMetadata> metadata;
        if (record == RecordType::ClassWithId) {
            int32_t metadataId = 0;
            if (!ReadInt32(objectId) || !ReadInt32(metadataId)) return false;
            // Unlike an object reference this cannot wait: without the description the number and
            // layout of the members are unknown. The record that carries it must come earlier in
            // the stream.
            auto found = metadata_.find(metadataId);
            if (found == metadata_.end()) {
                return FailAt(start, "class metadata " + std::to_string(metadataId) + " not found");
            }
            metadata = found->second;
        } else {
            auto info = std::make_shared<ClassInfo>();
            auto fresh = std::make_shared<ClassMetadata>();
            if (!ReadClassInfo(*info, objectId)) return false;
            fresh->typed =
                record == RecordType::SystemClassWithMembersAndTypes || record == RecordType::ClassWithMembersAndTypes;
            if (fresh->typed && !ReadMemberTypes(info->memberNames.size(), fresh->memberTypes)) {
                return false;
            }
            // System classes carry no library id and keep libraryName empty. For the others the
            // library record must already have been read.
            if (record == RecordType::ClassWithMembers || record == RecordType::ClassWithMembersAndTypes) {
                int32_t libraryId = 0;
                if (!ReadInt32(libraryId)) return false;
                auto library = libraries_.find(libraryId);
                if (library == libraries_.end()) {
                    return Fail("unknown library id " + std::to_string(libraryId));
                }
                info->libraryName = library->second;
            }
            fresh->info = std::move(info);
            metadata = std::move(fresh);
        }

        Detail(note, objectId, metadata->info->name);
        auto object = std::make_shared<ClassObject>();
        object->objectId = objectId;
        object->info = metadata->info;
        // out shares the node as const, while object stays mutable so that ReadMembers can fill it
        // and BreakLinks can empty it.
        out.data = std::shared_ptr<const ClassObject>(object);
        if (!Register(objectId, out, start)) return false;
        classes_.push_back(object);
        // Has to precede ReadMembers: a member may be a ClassWithId record of this same class, as
        // in a linked list whose node holds the next node.
        if (record != RecordType::ClassWithId) metadata_.emplace(objectId, metadata);
        return ReadMembers(*object, *metadata, depth);
    }

    bool ReadMembers(ClassObject& object, const ClassMetadata& metadata, size_t depth) {
        const size_t count = metadata.info->memberNames.size();
        // A member takes at least one byte, whether raw or a record. The test matters for
        // ClassWithId, where a few bytes can ask for all the members of a wide class.
        if (count > Left()) return Fail("member values past the end of data");
        if (!CountValues(count)) return false;
        // Sized once up front, so pointers to the slots stay valid for resolving.
        object.memberValues.resize(count);
        for (size_t i = 0; i < count; ++i) {
            Value& value = object.memberValues[i];
            // Such a value has no type byte, so reading it as a record would take its data for
            // one. Members of other types, and those of untyped classes, arrive as records.
            if (metadata.typed && metadata.memberTypes[i].binaryType == BinaryType::Primitive) {
                Primitive primitive;
                if (!ReadRawPrimitive(metadata.memberTypes[i].primitiveType, primitive)) return false;
                value.data = std::move(primitive);
                continue;
            }
            Slot slot;
            if (!ReadValueRecord(depth + 1, false, slot)) return false;
            if (slot.kind == Slot::Kind::Reference) {
                // The member stays null until ResolveReferences, since the target may come later
                // in the stream.
                pending_.push_back({&value, slot.referencedId, slot.referenceOffset});
            } else {
                value = std::move(slot.value);
            }
        }
        return true;
    }

    bool ReadStringObject(size_t start, Value& out, size_t note) {
        auto node = std::make_shared<StringObject>();
        if (!ReadInt32(node->objectId) || !ReadString(node->text)) return false;
        Detail(note, node->objectId, node->text);
        // Saved here because node is moved away on the next line.
        const int32_t objectId = node->objectId;
        out.data = std::shared_ptr<const StringObject>(std::move(node));
        return Register(objectId, out, start);
    }

    // Returns a mutable handle to the node that out and objects_ share, or null when the id is a
    // duplicate and the error is already recorded. The array enters arrays_ before it has
    // elements, so a half-read one is emptied after a failure too.
    std::shared_ptr<ArrayObject> NewArray(int32_t objectId, std::vector<int32_t> lengths, size_t start, Value& out) {
        auto array = std::make_shared<ArrayObject>();
        array->objectId = objectId;
        array->lengths = std::move(lengths);
        out.data = std::shared_ptr<const ArrayObject>(array);
        if (!Register(objectId, out, start)) return nullptr;
        arrays_.push_back(array);
        return array;
    }

    bool ReadBinaryArray(size_t start, size_t depth, Value& out, size_t note) {
        int32_t objectId = 0, rank = 0;
        uint8_t kindByte = 0;
        if (!ReadInt32(objectId) || !ReadByte(kindByte)) return false;
        if (kindByte > static_cast<uint8_t>(BinaryArrayType::RectangularOffset)) {
            return FailAt(pos_ - 1, "invalid array kind " + std::to_string(kindByte));
        }
        const auto kind = static_cast<BinaryArrayType>(kindByte);
        const bool oneDimensional = kind == BinaryArrayType::Single || kind == BinaryArrayType::Jagged ||
                                    kind == BinaryArrayType::SingleOffset || kind == BinaryArrayType::JaggedOffset;
        const bool hasLowerBounds = kind == BinaryArrayType::SingleOffset || kind == BinaryArrayType::JaggedOffset ||
                                    kind == BinaryArrayType::RectangularOffset;
        if (!ReadInt32(rank)) return false;
        // Kinds that are one-dimensional by definition must say so; the rectangular ones may have
        // up to 32 dimensions.
        if (rank < 1 || rank > 32 || (oneDimensional && rank != 1)) {
            return Fail("invalid array rank " + std::to_string(rank));
        }
        std::vector<int32_t> lengths(static_cast<size_t>(rank));
        uint64_t total = 1;
        for (auto& length : lengths) {
            if (!ReadCount(length, "array length")) return false;
            // The cap is tested after each factor, so the product is still small when the next
            // length is multiplied in. Lengths 3 and 4 give 12; a zero length gives a total of 0
            // and an empty array.
            total *= static_cast<uint64_t>(length);
            if (total > limits_.maxArrayLength) return Fail("array too large");
        }
        if (hasLowerBounds) {
            for (int32_t i = 0; i < rank; ++i) {
                int32_t lowerBound = 0;  // only shifts indexing in .NET; the elements are the same
                if (!ReadInt32(lowerBound)) return false;
            }
        }
        TypeInfo elementType;
        if (!ReadBinaryType(elementType.binaryType) || !ReadTypeExtra(elementType)) return false;
        Detail(note, objectId, "length " + std::to_string(total));
        auto array = NewArray(objectId, std::move(lengths), start, out);
        if (!array) return false;
        // Raw storage applies to Primitive elements alone. Strings, objects and nested arrays come
        // as records, which say themselves what they hold.
        const bool primitive = elementType.binaryType == BinaryType::Primitive;
        return ReadElements(*array, static_cast<size_t>(total), primitive ? &elementType.primitiveType : nullptr,
                            depth);
    }

    // The length comes from a non-negative int32_t, so the callers can cast it back without loss.
    bool ReadArrayInfo(int32_t& objectId, size_t& length) {
        int32_t count = 0;
        if (!ReadInt32(objectId) || !ReadCount(count, "array length")) return false;
        length = static_cast<size_t>(count);
        if (length > limits_.maxArrayLength) return Fail("array too large");
        return true;
    }

    bool ReadArraySinglePrimitive(size_t start, size_t depth, Value& out, size_t note) {
        int32_t objectId = 0;
        size_t length = 0;
        PrimitiveType type = PrimitiveType::Int32;
        if (!ReadArrayInfo(objectId, length) || !ReadPrimitiveType(type)) return false;
        Detail(note, objectId, "length " + std::to_string(length));
        auto array = NewArray(objectId, {static_cast<int32_t>(length)}, start, out);
        return array && ReadElements(*array, length, &type, depth);
    }

    // Serves object and string arrays alike. The null passed to ReadElements tells it to expect
    // records.
    bool ReadArraySingleRecords(size_t start, size_t depth, Value& out, size_t note) {
        int32_t objectId = 0;
        size_t length = 0;
        if (!ReadArrayInfo(objectId, length)) return false;
        Detail(note, objectId, "length " + std::to_string(length));
        auto array = NewArray(objectId, {static_cast<int32_t>(length)}, start, out);
        return array && ReadElements(*array, length, nullptr, depth);
    }

    // Reads count elements: raw values when the element type is primitive,
    // otherwise one record per element (or per run of nulls).
    bool ReadElements(ArrayObject& array, size_t count, const PrimitiveType* primitive, size_t depth) {
        // Applies to raw elements only, because with records a short run of nulls may stand for
        // many elements. Dividing avoids the overflow that count times size could cause.
        if (primitive && count > Left() / MinimumEncodedSize(*primitive)) {
            return Fail("array elements past the end of data");
        }
        if (!CountValues(count)) return false;
        // Capped by the bytes left, so a long declared length does not allocate on its own. The
        // vector may therefore grow and move its elements, which is why references are noted by
        // index first.
        array.elements.reserve(std::min(count, Left()));
        std::vector<std::pair<size_t, PendingReference>> references;
        while (array.elements.size() < count) {
            if (primitive) {
                Primitive value;
                if (!ReadRawPrimitive(*primitive, value)) return false;
                array.elements.push_back(Value{std::move(value)});
                continue;
            }
            Slot slot;
            if (!ReadValueRecord(depth + 1, true, slot)) return false;
            switch (slot.kind) {
                case Slot::Kind::Value:
                    array.elements.push_back(std::move(slot.value));
                    break;
                case Slot::Kind::Reference:
                    // The size before the append is the index of the placeholder added next: after
                    // 5 elements the reference belongs to index 5.
                    references.push_back({array.elements.size(), {nullptr, slot.referencedId, slot.referenceOffset}});
                    array.elements.emplace_back();
                    break;
                case Slot::Kind::Nulls:
                    // The loop condition keeps size below count, so the subtraction cannot wrap.
                    // With 7 of 10 elements read, a run of 3 fits and a run of 4 fails.
                    if (slot.nullCount > count - array.elements.size()) {
                        return Fail("run of nulls past the end of the array");
                    }
                    // A run of nulls costs a few bytes in the stream however long it is, so its
                    // expansion is bounded by the stream's own size too, not only by the caps.
                    nullsExpanded_ += slot.nullCount;
                    if (nullsExpanded_ > kNullsPerStreamByte * bytes_.size() + kNullsAlwaysAllowed) {
                        return Fail("runs of nulls far longer than the stream could hold");
                    }
                    // The added elements are default Values, which hold Null because it is the
                    // variant's first alternative.
                    array.elements.resize(array.elements.size() + slot.nullCount);
                    break;
            }
        }
        // The element vector is complete now, so its slots no longer move.
        for (auto& [index, reference] : references) {
            reference.slot = &array.elements[index];
            pending_.push_back(reference);
        }
        return true;
    }

    // All objects are registered by now, so references may point forward as well as back.
    // Assigning the Value copies a shared_ptr, so the places that name one id share one node.
    bool ResolveReferences() {
        for (const auto& reference : pending_) {
            auto found = objects_.find(reference.id);
            if (found == objects_.end()) {
                return FailAt(reference.offset, "reference to missing object " + std::to_string(reference.id));
            }
            *reference.slot = found->second;
        }
        return true;
    }

    // Rejects cycles and graphs taller than maxDepth. Heights are memoized, so
    // shared nodes are visited once and the recursion never exceeds maxDepth.
    bool MeasureHeight(const Value& value, size_t depth, size_t& height) {
        // The node's address serves as its key. Nulls, primitives and strings have no children and
        // height 0, so a container holding nothing else has height 1.
        const void* key = nullptr;
        const std::vector<Value>* children = nullptr;
        int32_t objectId = 0;
        if (const auto* object = value.AsClass()) {
            key = object;
            children = &object->memberValues;
            objectId = object->objectId;
        } else if (const auto* array = value.AsArray()) {
            key = array;
            children = &array->elements;
            objectId = array->objectId;
        } else {
            height = 0;
            return true;
        }
        if (auto known = heights_.find(key); known != heights_.end()) {
            // Meeting a node whose children are still being measured means it contains itself.
            // Meeting a finished node is ordinary sharing, and its stored height is reused.
            if (known->second.onPath) {
                return FailGraph("reference cycle through object " + std::to_string(objectId));
            }
            height = known->second.height;
            return true;
        }
        if (depth >= limits_.maxDepth) return FailGraph("object graph nested too deeply");
        heights_[key] = {true, 0};
        size_t tallest = 0;
        for (const auto& child : *children) {
            size_t childHeight = 0;
            if (!MeasureHeight(child, depth + 1, childHeight)) return false;
            tallest = std::max(tallest, childHeight);
        }
        height = tallest + 1;
        // The depth test above is not enough. With a limit of 3 and a chain A, B, C, D measured
        // from D upwards, each step finds its child's height stored and hardly recurses, yet A
        // comes out at 4.
        if (height > limits_.maxDepth) return FailGraph("object graph nested too deeply");
        heights_[key] = {false, height};
        return true;
    }

    // Starts from each class and array and not just from the root, so cycles the root does not
    // reach are found too. Their nodes would otherwise keep each other alive through shared_ptr.
    bool CheckGraphShape() {
        size_t height = 0;
        for (const auto& object : classes_) {
            Value node;
            node.data = std::shared_ptr<const ClassObject>(object);
            if (!MeasureHeight(node, 0, height)) return false;
        }
        for (const auto& array : arrays_) {
            Value node;
            node.data = std::shared_ptr<const ArrayObject>(array);
            if (!MeasureHeight(node, 0, height)) return false;
        }
        return true;
    }

    // After a failure the nodes may already point at each other in a cycle;
    // emptying every container lets them all be freed.
    void BreakLinks() {
        // classes_ and arrays_ still own the nodes here, so emptying one container cannot set off
        // a long chain of nested destructors. Strings hold no links and need no clearing.
        for (auto& object : classes_) object->memberValues.clear();
        for (auto& array : arrays_) array->elements.clear();
    }

    // onPath is true while the children are being measured; height counts only once it is false
    // again.
    struct HeightState {
        bool onPath = false;
        size_t height = 0;
    };

    std::span<const uint8_t> bytes_;
    const ReaderLimits& limits_;
    ReadLog* log_ = nullptr;
    size_t pos_ = 0;
    size_t totalValues_ = 0;
    int32_t rootId_ = 0;
    std::string error_;
    std::unordered_map<int32_t, Value> objects_;
    std::unordered_map<int32_t, std::string> libraries_;
    // Keyed by the id of the object whose record carried the description. Objects read through
    // ClassWithId add no entry, so a later record cannot name them as its source.
    std::unordered_map<int32_t, std::shared_ptr<const ClassMetadata>> metadata_;
    // Mutable handles to the nodes that objects_ holds as const; CheckGraphShape and BreakLinks
    // walk this list and arrays_.
    std::vector<std::shared_ptr<ClassObject>> classes_;
    std::vector<std::shared_ptr<ArrayObject>> arrays_;
    std::vector<PendingReference> pending_;
    std::unordered_map<const void*, HeightState> heights_;
};

}  // namespace

// Each call builds its own parser, so no ids or errors carry over from one stream to the next.
Result<Value> NrbfReader::Read(std::span<const uint8_t> bytes) const {
    return StreamParser(bytes, limits_, nullptr).Run();
}

// Entries are appended to what the log already holds, and those noted before a failure stay in it.
// log may be null.
Result<Value> NrbfReader::Read(std::span<const uint8_t> bytes, ReadLog* log) const {
    return StreamParser(bytes, limits_, log).Run();
}

// Takes the raw byte because Note logs a type before the parser has judged it. MethodCall and
// MethodReturn have names here although the parser refuses them.
const char* RecordTypeName(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::SerializedStreamHeader:
            return "SerializationHeaderRecord";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    // Reached for bytes that match no case. With no default in the switch, compilers that warn
    // about unhandled enumerators can point out a newly added record type.
    return "unknown record type";
}

}  // namespace nrbf
