#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The object graph a serialization stream decodes into. Objects referenced
// from several places are shared nodes; the reader guarantees the graph is
// acyclic and shallow, so plain shared_ptr ownership is enough.
namespace nrbf {

// Primitive kinds that have no exact C++ counterpart get a small wrapper so
// every primitive type maps to a distinct alternative.
struct Char {
    char32_t codePoint = 0;
    bool operator==(const Char&) const = default;
};
struct Decimal {
    std::string text;  // .NET writes decimals as invariant-culture text
    bool operator==(const Decimal&) const = default;
};
struct TimeSpan {
    int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};
struct DateTime {
    uint64_t raw = 0;  // ticks in the low 62 bits, DateTimeKind in the top two
    bool operator==(const DateTime&) const = default;
};

using Primitive = std::variant<bool, uint8_t, int8_t, Char, Decimal, double, int16_t, int32_t, int64_t, float, TimeSpan,
                               DateTime, uint16_t, uint32_t, uint64_t>;

struct Null {
    bool operator==(const Null&) const = default;
};

struct StringObject;
struct ClassObject;
struct ArrayObject;

// One value in the graph: a member value, an array element or the root.
struct Value {
    std::variant<Null, Primitive, std::shared_ptr<const StringObject>, std::shared_ptr<const ClassObject>,
                 std::shared_ptr<const ArrayObject>>
        data;

    bool IsNull() const { return std::holds_alternative<Null>(data); }
    const Primitive* AsPrimitive() const { return std::get_if<Primitive>(&data); }
    inline const std::string* AsString() const;
    const ClassObject* AsClass() const {
        auto* node = std::get_if<std::shared_ptr<const ClassObject>>(&data);
        return node ? node->get() : nullptr;
    }
    const ArrayObject* AsArray() const {
        auto* node = std::get_if<std::shared_ptr<const ArrayObject>>(&data);
        return node ? node->get() : nullptr;
    }
};

struct StringObject {
    int32_t objectId = 0;
    std::string text;
};

// Class name, library and member names. Every instance of a class shares one
// of these, so a stream repeating a wide class cannot multiply its names.
struct ClassInfo {
    std::string name;
    std::string libraryName;  // empty for system (mscorlib) classes
    std::vector<std::string> memberNames;
};

struct ClassObject {
    int32_t objectId = 0;
    std::shared_ptr<const ClassInfo> info;
    std::vector<Value> memberValues;  // parallel to info->memberNames

    const std::string& ClassName() const { return info->name; }
    const std::string& LibraryName() const { return info->libraryName; }
    const Value* Member(std::string_view name) const {
        for (size_t i = 0; i < memberValues.size() && i < info->memberNames.size(); ++i) {
            if (info->memberNames[i] == name) return &memberValues[i];
        }
        return nullptr;
    }
};

struct ArrayObject {
    int32_t objectId = 0;
    std::vector<int32_t> lengths;  // one per dimension; elements are stored row-major
    std::vector<Value> elements;
};

inline const std::string* Value::AsString() const {
    auto* node = std::get_if<std::shared_ptr<const StringObject>>(&data);
    return node ? &(*node)->text : nullptr;
}

// Short description of a value's kind for error messages.
inline std::string Describe(const Value& value) {
    if (value.IsNull()) return "null";
    if (value.AsPrimitive()) return "a primitive";
    if (value.AsString()) return "a string";
    if (const auto* object = value.AsClass()) return "class " + object->ClassName();
    return "an array";
}

}  // namespace nrbf
