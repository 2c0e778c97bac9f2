#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "services/Result.h"
#include "services/nrbf/NrbfGraph.h"

namespace nrbf {

// Bounds that keep a hostile stream from costing more than a save file could.
struct ReaderLimits {
    size_t maxDepth = 32;              // inline nesting and resolved graph height
    size_t maxMembers = 4096;          // members of one class
    size_t maxArrayLength = 1u << 20;  // elements of one array, all dimensions
    size_t maxTotalValues = 1u << 20;  // members plus elements in the whole stream
};

// What a read went through, record by record, for showing a file to a person: each
// record's byte offset, kind and (where it has them) object id and name or text. When the
// read fails, the last record listed is the one it stopped in.
struct RecordNote {
    size_t offset = 0;
    std::string kind;       // "BinaryObjectString", "ClassWithMembersAndTypes", ...
    int64_t objectId = -1;  // -1: the record has none
    std::string text;       // class or library name, string text, array length, reference
};
struct ReadLog {
    std::vector<RecordNote> records;
};
const char* RecordTypeName(uint8_t type);

// Parses a whole MS-NRBF stream (as written by .NET's BinaryFormatter) into an
// object graph. It accepts every record kind a serialized object graph can use
// and any object ids, with values inline or by reference. It is strict about
// everything else: the stream must start with a version 1.0 header and end
// exactly at MessageEnd (trailing bytes are an error), every length is checked
// against the bytes left, references must name an object that exists, ids must
// be unique and the resolved graph must be acyclic and within ReaderLimits.
// Remoting records (method call/return) are not supported. Any problem comes
// back as an error (ErrorKind::Malformed, its message names the byte offset); the
// reader never throws on bad input.
class NrbfReader {
public:
    explicit NrbfReader(ReaderLimits limits = {}) : limits_(limits) {}

    Result<Value> Read(std::span<const uint8_t> bytes) const;
    /// The same, noting every record it reads in `log`.
    Result<Value> Read(std::span<const uint8_t> bytes, ReadLog* log) const;

private:
    ReaderLimits limits_;
};

}  // namespace nrbf
