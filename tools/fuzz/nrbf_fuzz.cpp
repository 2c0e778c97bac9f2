// libFuzzer target for the save-file reader. Any input must come back as a
// value or an error without crashing, and whatever decodes must survive an
// encode/decode round trip unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <unordered_set>

#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/RosterFileFormat.h"

namespace {

// Touches every node once; the graph may share nodes, so remember visits.
size_t CountNodes(const nrbf::Value& value, std::unordered_set<const void*>& seen) {
    const std::vector<nrbf::Value>* children = nullptr;
    const void* key = nullptr;
    if (const auto* object = value.AsClass()) {
        key = object;
        children = &object->memberValues;
        if (object->info->memberNames.size() != object->memberValues.size()) std::abort();
    } else if (const auto* array = value.AsArray()) {
        key = array;
        children = &array->elements;
    } else {
        return 1;
    }
    if (!seen.insert(key).second) return 0;
    size_t count = 1;
    for (const auto& child : *children) count += CountNodes(child, seen);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Result<nrbf::Value> read = nrbf::NrbfReader().Read(bytes);
    if (!read.ok() && read.error().message.empty()) std::abort();
    if (read.ok()) {
        std::unordered_set<const void*> seen;
        CountNodes(*read, seen);
    }

    auto coins = DecodeSaveObjectCoin(bytes);
    if (coins.ok()) {
        if (!read.ok()) std::abort();
        const auto encoded = EncodeSaveObjectCoin(*coins);
        auto again = DecodeSaveObjectCoin(encoded);
        if (!again.ok() || !(*again == *coins)) std::abort();
        if (EncodeSaveObjectCoin(*again) != encoded) std::abort();
    }

    auto roster = DecodeSaveObject(bytes);
    if (roster.ok()) {
        if (!read.ok()) std::abort();
        const auto encoded = EncodeSaveObject(*roster);
        auto again = DecodeSaveObject(encoded);
        if (!again.ok() || !(*again == *roster)) std::abort();
        if (EncodeSaveObject(*again) != encoded) std::abort();
    }
    if (coins.ok() && roster.ok()) std::abort();  // one root cannot be both classes
    return 0;
}
