/*
 * Tests the binary save format for coins and mini-game rosters, and the file helpers that store
 * such data on disk. Saves go through the encoders and decoders and are compared with the
 * originals, while HandBytes supplies expected streams that do not depend on the writer.
 * NrbfWriter also builds unusual but valid streams, and damaged ones that must come back as an
 * error with a given kind and message fragment. The file tests run in a temporary directory that
 * their fixture creates before a test and deletes after it. Failures are read through Why and
 * KindOf, so a broken expectation shows the reason next to the mismatch.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "services/AtomicFile.h"
#include "services/nrbf/CoinFileFormat.h"
#include "services/nrbf/NrbfReader.h"
#include "services/nrbf/NrbfWriter.h"
#include "services/nrbf/RosterFileFormat.h"

#if __has_include(<nlohmann/json.hpp>)
#include "game/coins/CoinJson.h"
// Defined only when the JSON library can be found, so the rest of the tests still build without
// it. The CoinJson test at the end depends on this macro.
#define TAPVAULT_TEST_COIN_JSON 1
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using nrbf::NrbfWriter;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;

// Why an operation failed ("" when it succeeded), and the kind of failure.
template <class T>
std::string Why(const Result<T>& r) {
    // error() is read only on the failure branch; a successful result holds a value instead.
    return r ? std::string() : r.error().message;
}
// Turns success into an empty optional. Comparing that with an ErrorKind is unequal, so
// EXPECT_EQ(KindOf(r), kind) also fails when the operation unexpectedly succeeded.
template <class T>
std::optional<ErrorKind> KindOf(const Result<T>& r) {
    if (r) return std::nullopt;
    return r.error().kind;
}

// Builds expected streams byte by byte, so the writer is checked against the
// record layout rather than against itself.
class HandBytes {
public:
    // Takes int so that values such as 0xFF can be listed without narrowing errors; each is cut to
    // its low eight bits. Returning *this lets number lists and chars() alternate in one chain, in
    // stream order.
    HandBytes& operator()(std::initializer_list<int> values) {
        for (int value : values) bytes_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    // Raw characters only; the length prefix is always written out by hand.
    HandBytes& chars(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Formats bytes as two hex digits and a space, for the failure messages of the exact-byte tests.
std::string Hex(const Bytes& bytes) {
    std::string out;
    // Room for two digits, the space and the terminating NUL.
    char buffer[4];
    for (uint8_t byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x ", byte);
        out += buffer;
    }
    return out;
}

// Arguments follow the field order of Coin, which is filled as an aggregate. Four of them are
// strings in a row, so swapping two still compiles and only shows up as a failed comparison.
Coin MakeCoin(std::string name, int32_t chance, std::string worth, std::string baseWorth, std::string upgradeWorth,
              std::string upgradeChance, int32_t design) {
    return Coin{std::move(name),          chance, std::move(worth), std::move(baseWorth), std::move(upgradeWorth),
                std::move(upgradeChance), design};
}

// The fixed save behind the exact-byte test, whose hand-written stream spells out these values and
// the length of each string. Changing a coin here means changing those bytes too.
SaveObjectCoin TwoCoins() {
    return {{MakeCoin("Copper", 60, "1", "1", "25", "0", 0), MakeCoin("Silver", 30, "5", "5", "120", "3", 1)}};
}

// Declares the coin layout in the order in which the values must then be written. Chance and
// CoinDesign are primitives, so their values are four bare bytes, while the strings each need a
// record of their own.
const std::vector<nrbf::MemberDeclaration>& CoinMembers() {
    static const std::vector<nrbf::MemberDeclaration> members = {
        {"Name", TypeInfo::String()},
        {"Chance", TypeInfo::Primitive(PrimitiveType::Int32)},
        {"Worth", TypeInfo::String()},
        {"BaseWorth", TypeInfo::String()},
        {"UpgradeWorth", TypeInfo::String()},
        {"UpgradeChance", TypeInfo::String()},
        {"CoinDesign", TypeInfo::Primitive(PrimitiveType::Int32)},
    };
    // The list is shared by all callers, so a test that needs another layout has to change a copy
    // of it.
    return members;
}

// ---------------------------------------------------------------------------
// Exact bytes

TEST(CoinFileFormat, WritesTheExactRecordSequence) {
    // Integers are little-endian, so id 1 is 01 00 00 00. Ids are given out level by level: root
    // 1, library 2, array 3, coins 4 and 5, and only then the strings, from 6 on.
    HandBytes expected;
    // SerializationHeaderRecord: root 1, header -1, version 1.0
    expected({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});
    // BinaryLibrary 2
    expected({0x0C, 0x02, 0, 0, 0, 63}).chars("Tapvault, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // ClassWithMembersAndTypes 1 "SaveObjectCoin", member CoinsData: Class "Coin[]" in library 2
    expected({0x05, 0x01, 0, 0, 0, 14}).chars("SaveObjectCoin")({0x01, 0, 0, 0});
    // The names come first, then one type byte for each member, then the extra details a type
    // needs. Here 0x04 means Class, which brings its own class name and library id.
    expected({9}).chars("CoinsData")({0x04})({6}).chars("Coin[]")({0x02, 0, 0, 0});
    // This second library id belongs to SaveObjectCoin itself; the one just before belongs to the
    // member's type Coin[].
    expected({0x02, 0, 0, 0});
    // MemberReference -> 3 (CoinsData)
    expected({0x09, 0x03, 0, 0, 0});
    // BinaryArray 3: Single, rank 1, length 2, elements Class "Coin" in library 2
    expected({0x07, 0x03, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x04});
    // The element type's details: the class name with its length 4, then library id 2.
    expected({4}).chars("Coin")({0x02, 0, 0, 0});
    // MemberReference -> 4, MemberReference -> 5 (the elements)
    expected({0x09, 0x04, 0, 0, 0, 0x09, 0x05, 0, 0, 0});
    // ClassWithMembersAndTypes 4 "Coin", 7 members
    expected({0x05, 0x04, 0, 0, 0, 4}).chars("Coin")({0x07, 0, 0, 0});
    // Each name carries its length in bytes, so "Chance" is preceded by 6. A wrong length would
    // shift everything after it.
    expected({4}).chars("Name")({6}).chars("Chance")({5}).chars("Worth")({9}).chars("BaseWorth");
    expected({12}).chars("UpgradeWorth")({13}).chars("UpgradeChance")({10}).chars("CoinDesign");
    // member types String, Primitive, String x4, Primitive; then Int32, Int32; library 2
    expected({0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x08, 0x08, 0x02, 0, 0, 0});
    // values of coin 4: strings 6..10, Chance 60, CoinDesign 0
    expected({0x06, 0x06, 0, 0, 0, 6}).chars("Copper")({60, 0, 0, 0});
    // Worth and BaseWorth are both "1" but get separate strings, ids 7 and 8. Coin texts are not
    // shared, unlike the repeated names in a roster.
    expected({0x06, 0x07, 0, 0, 0, 1}).chars("1");
    expected({0x06, 0x08, 0, 0, 0, 1}).chars("1");
    expected({0x06, 0x09, 0, 0, 0, 2}).chars("25");
    // The last four zeros are CoinDesign as a bare Int32 with no record byte, because the layout
    // already gives its type.
    expected({0x06, 0x0A, 0, 0, 0, 1}).chars("0")({0, 0, 0, 0});
    // ClassWithId 5 reusing the layout of 4; strings 11..15, Chance 30, CoinDesign 1
    expected({0x01, 0x05, 0, 0, 0, 0x04, 0, 0, 0});
    // The second coin's values follow its ids directly, with no names or types, since the layout
    // of object 4 supplies them.
    expected({0x06, 0x0B, 0, 0, 0, 6}).chars("Silver")({30, 0, 0, 0});
    expected({0x06, 0x0C, 0, 0, 0, 1}).chars("5");
    expected({0x06, 0x0D, 0, 0, 0, 1}).chars("5");
    expected({0x06, 0x0E, 0, 0, 0, 3}).chars("120");
    expected({0x06, 0x0F, 0, 0, 0, 1}).chars("3")({1, 0, 0, 0});
    // MessageEnd
    expected({0x0B});

    // The writer is compared with the hand-made bytes, and the decoder is then fed those bytes
    // rather than the writer's output. A mistake made the same way on both sides therefore cannot
    // hide.
    const Bytes written = EncodeSaveObjectCoin(TwoCoins());
    EXPECT_EQ(written, expected.bytes()) << "written:  " << Hex(written) << "\nexpected: " << Hex(expected.bytes());
    auto decoded = DecodeSaveObjectCoin(expected.bytes());
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_EQ(*decoded, TwoCoins());
}

// Checks that a repeated name is stored once. The second "MiniGame1" becomes a reference to string
// 4 and uses up no id, so "MiniGame4" gets 5.
TEST(RosterFileFormat, WritesTheExactRecordSequenceWithSharedNames) {
    HandBytes expected;
    // SerializationHeaderRecord: root 1, header -1, version 1.0
    expected({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});
    // BinaryLibrary 2
    expected({0x0C, 0x02, 0, 0, 0, 63}).chars("Tapvault, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // ClassWithMembersAndTypes 1 "SaveObject", member MiniGameName: StringArray; library 2
    expected({0x05, 0x01, 0, 0, 0, 10}).chars("SaveObject")({0x01, 0, 0, 0});
    // StringArray (0x06) needs no further type details, so the class's library id follows straight
    // after the type byte.
    expected({12}).chars("MiniGameName")({0x06})({0x02, 0, 0, 0});
    // MemberReference -> 3
    expected({0x09, 0x03, 0, 0, 0});
    // ArraySingleString 3, length 3
    expected({0x11, 0x03, 0, 0, 0, 0x03, 0, 0, 0});
    // BinaryObjectString 4 "MiniGame1"
    expected({0x06, 0x04, 0, 0, 0, 9}).chars("MiniGame1");
    // MemberReference -> 4 (the repeated name)
    expected({0x09, 0x04, 0, 0, 0});
    // BinaryObjectString 5 "MiniGame4"
    expected({0x06, 0x05, 0, 0, 0, 9}).chars("MiniGame4");
    // MessageEnd
    expected({0x0B});

    const SaveObject roster{{"MiniGame1", "MiniGame1", "MiniGame4"}};
    const Bytes written = EncodeSaveObject(roster);
    EXPECT_EQ(written, expected.bytes()) << "written:  " << Hex(written) << "\nexpected: " << Hex(expected.bytes());
    auto decoded = DecodeSaveObject(expected.bytes());
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    // The decoded roster still has three entries: sharing a string in the stream must not merge
    // duplicates in the list.
    EXPECT_EQ(*decoded, roster);
}

TEST(CoinFileFormat, EmptyArrayHasNoCoinObject) {
    // Only the end of the stream is compared here; the records before it are covered by the
    // exact-byte test.
    const Bytes written = EncodeSaveObjectCoin({});
    // The stream ends with the BinaryArray of length 0 and MessageEnd.
    HandBytes tail;
    // The element type Coin is still declared for zero elements, but no coin layout is written
    // because there is no coin to carry it.
    tail({0x07, 0x03, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x00, 0, 0, 0, 0x04});
    tail({4}).chars("Coin")({0x02, 0, 0, 0})({0x0B});
    // Must stop the test on failure: with a shorter stream, the iterator subtraction below would
    // go before the start of the buffer.
    ASSERT_GE(written.size(), tail.bytes().size());
    EXPECT_TRUE(
        std::equal(tail.bytes().begin(), tail.bytes().end(), written.end() - static_cast<long>(tail.bytes().size())));
    auto decoded = DecodeSaveObjectCoin(written);
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_TRUE(decoded->CoinsData.empty());
}

// ---------------------------------------------------------------------------
// Round trips

TEST(CoinFileFormat, RoundTripsLargeNumbersUnicodeAndLongText) {
    SaveObjectCoin save;
    // Amounts are kept as text, so values far beyond 64-bit integers, or beyond a double such as
    // 1e400, must come back digit for digit.
    save.CoinsData.push_back(MakeCoin("Ünïcødé 金貨 🪙", 1, "123456789012345678901234567890123456789",
                                      "98765432109876543210987654321", "1e400",
                                      "340282366920938463463374607431768211456", 25));
    // 300 characters need a two-byte length prefix, since a prefix byte carries seven bits: 300 is
    // written as AC 02. The same coin checks an empty Worth and negative integers.
    save.CoinsData.push_back(MakeCoin(std::string(300, 'x'), -5, "", "0", "0", "0", -1));
    // Adds 26 more coins, whose texts push the object ids past 100. Kind 7, for example, has
    // Chance 21 and a Worth of 7 followed by thirty nines.
    for (int kind = 0; kind < 26; ++kind) {
        save.CoinsData.push_back(MakeCoin("Kind" + std::to_string(kind), kind * 3,
                                          std::to_string(kind) + std::string(30, '9'), "1", "2", "3", kind));
    }
    auto decoded = DecodeSaveObjectCoin(EncodeSaveObjectCoin(save));
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_EQ(*decoded, save);
}

TEST(RosterFileFormat, RoundTrips) {
    // Covers an empty roster, a single name, interleaved repeats, non-ASCII text, and an empty
    // string, which must stay an entry of its own. The last roster repeats one name forty times.
    const std::vector<SaveObject> rosters = {
        {},
        {{"MiniGame2"}},
        {{"A", "B", "A", "B", "A", "Ωmega", "Ωmega", ""}},
        {std::vector<std::string>(40, "MiniGame3")},
    };
    for (const auto& roster : rosters) {
        auto decoded = DecodeSaveObject(EncodeSaveObject(roster));
        ASSERT_TRUE(decoded.ok()) << Why(decoded);
        EXPECT_EQ(*decoded, roster);
    }
}

TEST(NrbfWriter, RepairsInvalidUtf8SoTheFileReadsBack) {
    // The length 5 counts "bad" and the two stray bytes, neither of which can occur in UTF-8.
    SaveObject roster{{std::string("bad\xff\xfe", 5), "ok"}};
    auto decoded = DecodeSaveObject(EncodeSaveObject(roster));
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    // Each bad byte became its own U+FFFD, which is EF BF BD in UTF-8. Without the repair the
    // reader would refuse the stream, as the not-UTF-8 case among the damaged streams shows.
    EXPECT_EQ(decoded->MiniGameName[0], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decoded->MiniGameName[1], "ok");
}

// ---------------------------------------------------------------------------
// Streams from other writers

TEST(CoinFileFormat, AcceptsOtherIdsReferencesInlineObjectsAndLibraries) {
    // The ids here are neither consecutive nor in order, and the library has another name and
    // version. The decoder must follow the ids as given and not expect the numbering of its own
    // encoder.
    NrbfWriter w;
    w.WriteHeader(100);
    w.WriteBinaryLibrary(7, "Legacy.Game, Version=3.1.0.0, Culture=neutral, PublicKeyToken=null");
    const nrbf::MemberDeclaration root[] = {{"CoinsData", TypeInfo::Class("Coin[]", 7)}};
    w.WriteClassWithMembersAndTypes(100, "SaveObjectCoin", root, 7);
    // Points forward to the array, which has not been written yet, so references can be resolved
    // only after later records have been read.
    w.WriteMemberReference(50);
    // A second library declared mid-stream, before the array that follows.
    w.WriteBinaryLibrary(8, "Unused, Version=0.0.0.0");
    w.WriteBinaryArraySingle(50, 2, TypeInfo::Class("Coin", 7));
    // Element 0 inline, with its Name given by reference to a later string.
    w.WriteClassWithMembersAndTypes(20, "Coin", CoinMembers(), 7);
    // Both coins take their Name from string 60, which is the last object in the stream.
    w.WriteMemberReference(60);
    w.WriteInt32(11);
    w.WriteBinaryObjectString(21, "100");
    w.WriteBinaryObjectString(22, "10");
    w.WriteBinaryObjectString(23, "1000");
    w.WriteBinaryObjectString(24, "7");
    w.WriteInt32(2);
    // Element 1 by reference to an object written after the array.
    w.WriteMemberReference(30);
    // Object 30 borrows names and types from object 20, so its values must follow in the
    // CoinMembers order.
    w.WriteClassWithId(30, 20);
    w.WriteMemberReference(60);
    w.WriteInt32(12);
    w.WriteMemberReference(21);  // shares Worth with element 0
    w.WriteBinaryObjectString(31, "20");
    w.WriteBinaryObjectString(32, "2000");
    w.WriteBinaryObjectString(33, "8");
    w.WriteInt32(3);
    w.WriteBinaryObjectString(60, "Shared");
    w.WriteMessageEnd();

    auto decoded = DecodeSaveObjectCoin(w.Bytes());
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    const SaveObjectCoin expected{
        {MakeCoin("Shared", 11, "100", "10", "1000", "7", 2), MakeCoin("Shared", 12, "100", "20", "2000", "8", 3)}};
    EXPECT_EQ(*decoded, expected);
}

// With a class record that lists names but no types, a value cannot be bare bytes: the integers
// come as typed primitive records that state their own type.
TEST(CoinFileFormat, AcceptsUntypedMembersInAnyOrderAndObjectArrays) {
    NrbfWriter w;
    w.WriteHeader(1);
    w.WriteBinaryLibrary(2, kSaveLibraryName);
    const std::string_view rootMembers[] = {"CoinsData"};
    w.WriteClassWithMembers(1, "SaveObjectCoin", rootMembers, 2);
    w.WriteArraySingleObject(3, 1);  // the array inline, as object[]
    // The members are in reverse order with an unknown one at the end, so the decoder must find
    // fields by name and ignore what it does not know.
    const std::string_view coinMembers[] = {"CoinDesign", "UpgradeChance", "UpgradeWorth", "BaseWorth",
                                            "Worth",      "Chance",        "Name",         "AddedLater"};
    w.WriteClassWithMembers(4, "Coin", coinMembers, 2);
    // The first value belongs to CoinDesign, the first listed member. The strings "4" down to "1"
    // then fill UpgradeChance, UpgradeWorth, BaseWorth and Worth, and 77 is Chance.
    w.WriteMemberPrimitiveTypedInt32(9);
    w.WriteBinaryObjectString(5, "4");
    w.WriteBinaryObjectString(6, "3");
    w.WriteBinaryObjectString(7, "2");
    w.WriteBinaryObjectString(8, "1");
    w.WriteMemberPrimitiveTypedInt32(77);
    w.WriteBinaryObjectString(9, "Gold");
    // The value for AddedLater. It must be present, because the reader takes one value for each
    // listed member.
    w.WriteObjectNull();
    w.WriteMessageEnd();

    auto decoded = DecodeSaveObjectCoin(w.Bytes());
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_EQ(*decoded, SaveObjectCoin{{MakeCoin("Gold", 77, "1", "2", "3", "4", 9)}});
}

TEST(RosterFileFormat, NullArrayIsAnEmptyRoster) {
    NrbfWriter w;
    w.WriteHeader(1);
    // The library name is arbitrary here, and the roster is still accepted.
    w.WriteBinaryLibrary(2, "Anything");
    const nrbf::MemberDeclaration members[] = {{"MiniGameName", TypeInfo::StringArray()}};
    w.WriteClassWithMembersAndTypes(1, "SaveObject", members, 2);
    // Stands where the string array belongs. A null there decodes to an empty roster, not to an
    // error.
    w.WriteObjectNull();
    w.WriteMessageEnd();
    auto decoded = DecodeSaveObject(w.Bytes());
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_TRUE(decoded->MiniGameName.empty());
}

TEST(NrbfReader, ReadsEveryPrimitiveKind) {
    HandBytes stream;
    // The stream is written by hand to reach primitive types that the coin and roster formats do
    // not use.
    stream({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});
    // SystemClassWithMembersAndTypes 1 "Sample" with 8 members
    stream({0x04, 0x01, 0, 0, 0, 6}).chars("Sample")({0x08, 0, 0, 0});
    stream({1}).chars("b")({1}).chars("c")({1}).chars("d")({1}).chars("l");
    stream({1}).chars("u")({1}).chars("f")({1}).chars("m")({1}).chars("s");
    // all Primitive except s (String): Boolean, Char, Double, Int64, UInt16, Single, Decimal
    stream({0, 0, 0, 0, 0, 0, 0, 1, 0x01, 0x03, 0x06, 0x09, 0x0E, 0x0B, 0x05});
    // From here on the values follow in member order, with no record bytes in front of the
    // primitives.
    stream({0x01});                                            // true
    // A Char is stored as UTF-8, so its size varies; this one takes three bytes.
    stream({0xE2, 0x82, 0xAC});                                // '€'
    // Little-endian, so sign and exponent come last: 1.5 is 3FF8000000000000 in hex.
    stream({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});                    // 1.5
    stream({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // -2
    stream({0x34, 0x12});                                      // 0x1234
    stream({0, 0, 0x20, 0xC1});                                // -10.0f
    // A Decimal is stored as text with a length prefix, and the reader hands it back as that text.
    stream({5}).chars("-3.25");                                // decimal text
    stream({0x0A});                                            // ObjectNull
    stream({0x0B});

    auto read = nrbf::NrbfReader().Read(stream.bytes());
    ASSERT_TRUE(read.ok()) << Why(read);
    const nrbf::ClassObject* object = read->AsClass();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassName(), "Sample");
    // A system class record carries no library id, so the library name is empty.
    EXPECT_EQ(object->LibraryName(), "");
    EXPECT_EQ(*object->Member("b")->AsPrimitive(), nrbf::Primitive{true});
    EXPECT_EQ(*object->Member("c")->AsPrimitive(), nrbf::Primitive{nrbf::Char{U'€'}});
    EXPECT_EQ(*object->Member("d")->AsPrimitive(), nrbf::Primitive{1.5});
    EXPECT_EQ(*object->Member("l")->AsPrimitive(), nrbf::Primitive{int64_t{-2}});
    EXPECT_EQ(*object->Member("u")->AsPrimitive(), nrbf::Primitive{uint16_t{0x1234}});
    EXPECT_EQ(*object->Member("f")->AsPrimitive(), nrbf::Primitive{-10.0f});
    EXPECT_EQ(*object->Member("m")->AsPrimitive(), nrbf::Primitive{nrbf::Decimal{"-3.25"}});
    EXPECT_TRUE(object->Member("s")->IsNull());
}

TEST(NrbfReader, ReadsRectangularArraysAndNullRuns) {
    NrbfWriter w;
    w.WriteHeader(1);
    // The slots add up exactly: one string, 300 nulls, 298 nulls and one reference make 600. A run
    // record fills many slots at once, so the reader must count slots and not records.
    w.WriteArraySingleObject(1, 600);
    w.WriteBinaryObjectString(2, "first");
    w.WriteObjectNullMultiple(300);  // ObjectNullMultiple
    w.WriteObjectNullMultiple(298);  // ObjectNullMultiple
    w.WriteMemberReference(2);
    w.WriteMessageEnd();
    auto read = nrbf::NrbfReader().Read(w.Bytes());
    ASSERT_TRUE(read.ok()) << Why(read);
    const nrbf::ArrayObject* array = read->AsArray();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->elements.size(), 600u);
    EXPECT_EQ(*array->elements[0].AsString(), "first");
    EXPECT_TRUE(array->elements[1].IsNull());
    // Index 598 is the last slot of the second run, which covers 301 to 598. An off-by-one in the
    // run length would show here or at 599.
    EXPECT_TRUE(array->elements[598].IsNull());
    EXPECT_EQ(*array->elements[599].AsString(), "first");

    HandBytes grid;
    grid({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});
    // BinaryArray 1, Rectangular, rank 2, lengths 2 x 3, Primitive Int16
    grid({0x07, 0x01, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x00, 0x07});
    // Six Int16 values of two bytes each, for 2 x 3 slots.
    grid({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0})({0x0B});
    read = nrbf::NrbfReader().Read(grid.bytes());
    ASSERT_TRUE(read.ok()) << Why(read);
    ASSERT_NE(read->AsArray(), nullptr);
    // The lengths are kept for each dimension while the elements lie in one flat list, so index 5
    // below is the last of the six.
    EXPECT_EQ(read->AsArray()->lengths, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(read->AsArray()->elements.size(), 6u);
    EXPECT_EQ(*read->AsArray()->elements[5].AsPrimitive(), nrbf::Primitive{int16_t{6}});
}

// ---------------------------------------------------------------------------
// Damaged streams

Bytes WithHeader(int32_t rootId, const std::function<void(NrbfWriter&)>& body) {
    NrbfWriter w;
    w.WriteHeader(rootId);
    // The body writes everything after the header, including MessageEnd, so a case can leave the
    // end out on purpose.
    body(w);
    return w.TakeBytes();
}

// Root SaveObjectCoin 1 whose CoinsData refers to array 3, written by body.
Bytes CoinRootThen(const std::function<void(NrbfWriter&)>& body) {
    // The coin cases share this start, so each breaks only what follows. Ids 1 and 2 are taken and
    // 3 is promised to the array, which the body must write; its other objects can start at 4.
    return WithHeader(1, [&](NrbfWriter& w) {
        w.WriteBinaryLibrary(2, kSaveLibraryName);
        const nrbf::MemberDeclaration root[] = {{"CoinsData", TypeInfo::Class("Coin[]", 2)}};
        w.WriteClassWithMembersAndTypes(1, "SaveObjectCoin", root, 2);
        w.WriteMemberReference(3);
        body(w);
    });
}

// Writes the seven values in CoinMembers order and uses five consecutive string ids: starting at
// 5, Name gets 5 and the four numeric texts get 6 to 9. The caller must have written the class
// record just before.
void WriteCoinValues(NrbfWriter& w, int32_t firstStringId) {
    w.WriteBinaryObjectString(firstStringId, "Name");
    w.WriteInt32(1);
    for (int32_t i = 1; i <= 4; ++i) w.WriteBinaryObjectString(firstStringId + i, "1");
    w.WriteInt32(0);
}

// One broken stream with the error it must cause. The fragment is searched for within the message,
// so wording around it can change, but the fragment itself ties the case to the intended check.
struct DamagedCase {
    const char* name;
    Bytes bytes;
    ErrorKind expected;
    const char* errorFragment;
};

std::vector<DamagedCase> DamagedCoinStreams() {
    Bytes trailing = EncodeSaveObjectCoin(TwoCoins());
    trailing.push_back(0x00);
    Bytes unknownRecord = EncodeSaveObjectCoin(TwoCoins());
    // The last byte is MessageEnd. Replacing it with 0x63, which is 99, puts an unknown record
    // where the end should be.
    unknownRecord.back() = 0x63;

    return {
        {"empty input", {}, ErrorKind::Malformed, "unexpected end"},
        {"no header", {0x0B}, ErrorKind::Malformed, "serialization header"},
        {"data after MessageEnd", trailing, ErrorKind::Malformed, "after the end"},
        {"unknown record type", unknownRecord, ErrorKind::Malformed, "record type 99"},
        {"version 2.0", Bytes{0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0x0B},
         ErrorKind::Malformed, "version"},
        {"member value where an object record belongs",
         WithHeader(1, [](NrbfWriter& w) { w.WriteMemberPrimitiveTypedInt32(5); }), ErrorKind::Malformed,
         "not allowed here"},
        {"array element is a string, not a Coin", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             w.WriteBinaryObjectString(4, "not a coin");
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "not a Coin"},
        {"CoinsData is a string", CoinRootThen([](NrbfWriter& w) {
             // The reference resolves, but to a string, so it is the coin decoder's type check
             // that has to object.
             w.WriteBinaryObjectString(3, "oops");
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "not a one-dimensional array"},
        {"Chance holds a string", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             // A copy, because CoinMembers returns a list shared by the other cases.
             std::vector<nrbf::MemberDeclaration> members = CoinMembers();
             // Index 1 is Chance. Declaring it as Object allows a string record in its place, so
             // the stream stays well formed and the fault is found only when the coin is decoded.
             members[1].type = TypeInfo::Object();
             w.WriteClassWithMembersAndTypes(4, "Coin", members, 2);
             w.WriteBinaryObjectString(5, "n");
             w.WriteBinaryObjectString(6, "50");
             for (int32_t i = 7; i <= 10; ++i) w.WriteBinaryObjectString(i, "1");
             w.WriteInt32(0);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "Chance is not an Int32"},
        {"string length past the end",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        // The record is put together from single bytes because the writer's string
                        // method would produce a correct length.
                        w.WriteByte(0x06);
                        w.WriteInt32(1);
                        // Claims 127 bytes of text while only one follows.
                        w.WriteByte(0x7F);
                        w.WriteByte('a');
                    }),
         ErrorKind::Malformed, "string length past the end"},
        {"string length prefix over five bytes",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteByte(0x06);
                        w.WriteInt32(1);
                        // A set top bit means that another length byte follows, so five of these
                        // demand a sixth. Five bytes already carry 35 bits, more than a 32-bit
                        // length needs.
                        for (int i = 0; i < 5; ++i) w.WriteByte(0xFF);
                        w.WriteByte(0x01);
                    }),
         ErrorKind::Malformed, "length prefix too large"},
        {"string that is not UTF-8",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteByte(0x06);
                        w.WriteInt32(1);
                        // The length 2 is correct, so only the encoding of the text is at fault.
                        w.WriteByte(2);
                        w.WriteByte(0xC0);
                        w.WriteByte(0x80);  // overlong NUL
                        w.WriteMessageEnd();
                    }),
         ErrorKind::Malformed, "UTF-8"},
        {"absurd array count", CoinRootThen([](NrbfWriter& w) {
             // Claims over two billion elements in a stream of a few hundred bytes, so the count
             // must be refused by itself.
             w.WriteBinaryArraySingle(3, 0x7fffffff, TypeInfo::Class("Coin", 2));
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "array too large"},
        {"absurd single-string array count",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        // The same count in the other kind of array record, whose length is read
                        // from a different layout.
                        w.WriteArraySingleString(1, 0x7fffffff);
                        w.WriteMessageEnd();
                    }),
         ErrorKind::Malformed, "array too large"},
        {"negative array count", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, -1, TypeInfo::Class("Coin", 2));
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "negative array length"},
        {"absurd member count",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteByte(0x02);  // SystemClassWithMembers
                        w.WriteInt32(1);
                        w.WriteByte(1);
                        w.WriteByte('X');
                        // No names follow this count, yet the message must be about the number of
                        // members and not about the stream ending early.
                        w.WriteInt32(0x7fffffff);
                    }),
         ErrorKind::Malformed, "too many members"},
        {"run of nulls longer than the array",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteArraySingleObject(1, 3);
                        // Four nulls for three slots: the run has to be checked against the space
                        // left.
                        w.WriteObjectNullMultiple(4);
                        w.WriteMessageEnd();
                    }),
         ErrorKind::Malformed, "past the end of the array"},
        {"run of nulls as a member value", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             w.WriteClassWithMembersAndTypes(4, "Coin", CoinMembers(), 2);
             // Runs are meant for array slots, so even a run of one null is refused as a member
             // value.
             w.WriteObjectNullMultiple(1);  // where Name belongs
             WriteCoinValues(w, 5);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "outside an array"},
        {"reference to a missing object", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             w.WriteMemberReference(99);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "missing object 99"},
        {"ClassWithId with unknown metadata", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             // No class with id 42 has been read, so there is no layout to say what the following
             // values are.
             w.WriteClassWithId(4, 42);
             WriteCoinValues(w, 5);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "metadata 42 not found"},
        {"unknown library",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        // Library 9 is not declared in this stream; the class has no members, so
                        // nothing else can be at fault.
                        w.WriteClassWithMembersAndTypes(1, "SaveObjectCoin", {}, 9);
                        w.WriteMessageEnd();
                    }),
         ErrorKind::Malformed, "unknown library id 9"},
        {"duplicate object id", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             w.WriteClassWithMembersAndTypes(4, "Coin", CoinMembers(), 2);
             WriteCoinValues(w, 3);  // reuses the array's id for a string
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "duplicate object id 3"},
        {"coin member refers to the coin itself", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             w.WriteMemberReference(4);
             w.WriteClassWithMembersAndTypes(4, "Coin", CoinMembers(), 2);
             w.WriteMemberReference(4);  // Name -> the coin
             w.WriteInt32(1);
             for (int32_t i = 5; i <= 8; ++i) w.WriteBinaryObjectString(i, "1");
             w.WriteInt32(0);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "reference cycle"},
        {"array that contains itself", CoinRootThen([](NrbfWriter& w) {
             w.WriteBinaryArraySingle(3, 1, TypeInfo::Class("Coin", 2));
             // The array's single element is the array itself, the shortest possible cycle.
             w.WriteMemberReference(3);
             w.WriteMessageEnd();
         }),
         ErrorKind::Malformed, "reference cycle"},
        {"root object missing",
         WithHeader(5,
                    [](NrbfWriter& w) {
                        // The header names 5 as the root, but the stream holds only object 1.
                        w.WriteBinaryObjectString(1, "x");
                        w.WriteMessageEnd();
                    }),
         ErrorKind::Malformed, "root object 5"},
        {"root of another class",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteBinaryLibrary(2, kSaveLibraryName);
                        // This is a valid roster stream, so the result must be WrongKind: the data
                        // is intact but is a different save.
                        const nrbf::MemberDeclaration members[] = {{"MiniGameName", TypeInfo::StringArray()}};
                        w.WriteClassWithMembersAndTypes(1, "SaveObject", members, 2);
                        w.WriteObjectNull();
                        w.WriteMessageEnd();
                    }),
         ErrorKind::WrongKind, "SaveObject"},
        {"root is a string",
         WithHeader(1,
                    [](NrbfWriter& w) {
                        w.WriteBinaryObjectString(1, "hello");
                        w.WriteMessageEnd();
                    }),
         ErrorKind::WrongKind, "a string"},
    };
}

TEST(NrbfReader, ATinyStreamCannotExpandIntoAHugeArray) {
    // A few bytes claim a million-element array filled by one run of nulls: the run is
    // refused for being far longer than the stream could hold, before anything is sized.
    NrbfWriter w;
    w.WriteHeader(1);
    // The count is 1048575. The array itself is only a few bytes in the stream, so its size must
    // not be taken on trust.
    w.WriteArraySingleObject(1, (1 << 20) - 1);
    w.WriteObjectNullMultiple((1 << 20) - 1);
    w.WriteMessageEnd();
    auto read = nrbf::NrbfReader().Read(w.Bytes());
    EXPECT_FALSE(read.ok());
    // Looking for "nulls" makes sure that the run was refused, since the message for an oversized
    // array would not contain it.
    EXPECT_NE(Why(read).find("nulls"), std::string::npos) << Why(read);
}

TEST(CoinFileFormat, RejectsDamagedStreams) {
    for (const auto& damaged : DamagedCoinStreams()) {
        // Adds the case name to a failure, as all the cases run through the same lines.
        SCOPED_TRACE(damaged.name);
        auto decoded = DecodeSaveObjectCoin(damaged.bytes);
        EXPECT_EQ(KindOf(decoded), damaged.expected) << Why(decoded);
        EXPECT_NE(Why(decoded).find(damaged.errorFragment), std::string::npos) << Why(decoded);
        EXPECT_FALSE(decoded.ok());  // nothing half-decoded comes back
    }
}

TEST(NrbfReader, RejectsDeepNestingWithoutExhaustingTheStack) {
    // Ten thousand arrays, each the only element of the one before.
    Bytes inline_ = WithHeader(1, [](NrbfWriter& w) {
        // Each array has one slot and the next array record fills it, so reading goes one level
        // deeper with every record. The final null fills the innermost slot.
        for (int32_t id = 1; id <= 10000; ++id) w.WriteArraySingleObject(id, 1);
        w.WriteObjectNull();
        w.WriteMessageEnd();
    });
    auto read = nrbf::NrbfReader().Read(inline_);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(Why(read).find("nested too deeply"), std::string::npos) << Why(read);

    // The same chain built from references between top-level records.
    Bytes referenced = WithHeader(1, [](NrbfWriter& w) {
        // Array 1 refers to 2, 2 to 3 and so on. The records themselves lie side by side, so the
        // depth appears only when references are followed, and that step needs a limit of its own.
        for (int32_t id = 1; id <= 10000; ++id) {
            w.WriteArraySingleObject(id, 1);
            w.WriteMemberReference(id + 1);
        }
        // An empty array ends the chain. Without it the last reference would have no target, and
        // the test could fail for that reason instead.
        w.WriteArraySingleObject(10001, 0);
        w.WriteMessageEnd();
    });
    read = nrbf::NrbfReader().Read(referenced);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(Why(read).find("nested too deeply"), std::string::npos) << Why(read);
}

TEST(NrbfReader, EveryTruncationIsMalformed) {
    const std::vector<Bytes> valid = {EncodeSaveObjectCoin(TwoCoins()),
                                      EncodeSaveObject({{"MiniGame1", "MiniGame1", "MiniGame4"}})};
    for (const Bytes& stream : valid) {
        // The whole stream must be readable first, otherwise the failing prefixes below would
        // prove nothing.
        ASSERT_TRUE(nrbf::NrbfReader().Read(stream).ok());
        // Runs from the empty prefix up to the one that lacks just the final MessageEnd byte.
        for (size_t length = 0; length < stream.size(); ++length) {
            const std::span<const uint8_t> prefix(stream.data(), length);
            auto read = nrbf::NrbfReader().Read(prefix);
            EXPECT_FALSE(read.ok()) << "prefix of " << length << " bytes";
            EXPECT_FALSE(Why(read).empty());
            // Both decoders get both streams. Even for the other kind of save a cut stream must be
            // Malformed and not WrongKind, so damage takes precedence over the root's class.
            EXPECT_EQ(KindOf(DecodeSaveObjectCoin(prefix)), ErrorKind::Malformed);
            EXPECT_EQ(KindOf(DecodeSaveObject(prefix)), ErrorKind::Malformed);
        }
    }
}

TEST(RosterFileFormat, WrongRootIsToldApartAndEmptySlotsAreSkipped) {
    // The stream is sound but holds coins, which a caller must be able to tell from damage.
    auto wrongRoot = DecodeSaveObject(EncodeSaveObjectCoin(TwoCoins()));
    EXPECT_EQ(KindOf(wrongRoot), ErrorKind::WrongKind) << Why(wrongRoot);

    Bytes nullEntry = WithHeader(1, [](NrbfWriter& w) {
        w.WriteBinaryLibrary(2, kSaveLibraryName);
        const nrbf::MemberDeclaration members[] = {{"MiniGameName", TypeInfo::StringArray()}};
        w.WriteClassWithMembersAndTypes(1, "SaveObject", members, 2);
        // Two slots, of which the second is null. The null is dropped from the result, not turned
        // into an empty name.
        w.WriteArraySingleString(3, 2);
        w.WriteBinaryObjectString(4, "MiniGame1");
        w.WriteObjectNull();
        w.WriteMessageEnd();
    });
    auto decoded = DecodeSaveObject(nullEntry);
    ASSERT_TRUE(decoded.ok()) << Why(decoded);
    EXPECT_EQ(decoded->MiniGameName, std::vector<std::string>{"MiniGame1"});

    Bytes noArray = WithHeader(1, [](NrbfWriter& w) {
        w.WriteBinaryLibrary(2, kSaveLibraryName);
        // The class has no members at all. A missing MiniGameName counts as an empty roster, just
        // as a null one does.
        w.WriteClassWithMembersAndTypes(1, "SaveObject", {}, 2);
        w.WriteMessageEnd();
    });
    auto empty = DecodeSaveObject(noArray);
    ASSERT_TRUE(empty.ok()) << Why(empty);
    EXPECT_TRUE(empty->MiniGameName.empty());
}

// ---------------------------------------------------------------------------
// AtomicFile

class AtomicFileTest : public ::testing::Test {
protected:
    // The directory name combines process id and test name, so tests running in parallel processes
    // stay apart. It is removed first because an aborted run with the same pid may have left files
    // in it.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("tapvault-atomic-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Lists the bare file names in sorted order, since directory iteration promises no order and
    // the tests compare whole lists.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

TEST_F(AtomicFileTest, WritesAndOverwritesLeavingNoTemporaryFiles) {
    const std::string path = (dir_ / "coins.dat").string();
    const Bytes first = EncodeSaveObjectCoin(TwoCoins());
    Status written = WriteFileAtomically(path, first);
    ASSERT_TRUE(written) << Why(written);
    auto read = ReadWholeFile(path);
    ASSERT_TRUE(read) << Why(read);
    EXPECT_EQ(*read, first);

    // Much shorter than the first content, so bytes left over from the old file would be noticed.
    const Bytes second = {1, 2, 3};
    written = WriteFileAtomically(path, second);
    ASSERT_TRUE(written) << Why(written);
    read = ReadWholeFile(path);
    ASSERT_TRUE(read) << Why(read);
    EXPECT_EQ(*read, second);

    // Writing no bytes is a valid request and must leave an empty file.
    written = WriteFileAtomically(path, {});
    ASSERT_TRUE(written) << Why(written);
    read = ReadWholeFile(path);
    ASSERT_TRUE(read) << Why(read);
    EXPECT_TRUE(read->empty());
    // After three writes only the target remains, so no temporary file was left behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"coins.dat"});
}

TEST_F(AtomicFileTest, WritesPastLeftoversOfACrashedRun) {
    // A crash between create and rename leaves "<path>.tmp-<pid>-<n>" behind,
    // and a later run can get the same pid.
    const std::string path = (dir_ / "coins.dat").string();
    // Occupies the numbers 0 to 49 with the current pid, so the write has to cope with names that
    // are already taken.
    for (int n = 0; n < 50; ++n) {
        std::ofstream(path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)) << "old";
    }
    const Status written = WriteFileAtomically(path, Bytes{4, 5});
    ASSERT_TRUE(written) << Why(written);
    EXPECT_EQ(ReadWholeFile(path).value_or(Bytes{}), (Bytes{4, 5}));
    // The 50 leftovers plus coins.dat. They are left in place, and the write adds no temporary
    // file of its own.
    EXPECT_EQ(Entries().size(), 51u);
}

TEST_F(AtomicFileTest, ReportsFailuresAsValues) {
    // The parent directory does not exist, so no file can be created there.
    const std::string missingDir = (dir_ / "no-such-dir" / "file.dat").string();
    const Status written = WriteFileAtomically(missingDir, Bytes{1});
    EXPECT_FALSE(written);
    EXPECT_NE(Why(written).find("cannot create"), std::string::npos) << Why(written);
    EXPECT_EQ(KindOf(written), ErrorKind::NotFound);
    // The failed write neither created the missing directory nor left anything else behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{});

    const auto absent = ReadWholeFile((dir_ / "absent.dat").string());
    EXPECT_FALSE(absent);
    EXPECT_EQ(KindOf(absent), ErrorKind::NotFound);

    const auto huge = dir_ / "huge.dat";
    { std::ofstream(huge.string()).put('x'); }
    // Grows the file without writing its contents, one byte past the limit. Together with the
    // resize below this tests both sides of the boundary: the limit itself is allowed, one more
    // byte is not.
    std::filesystem::resize_file(huge, kMaxReadFileBytes + 1);
    const auto tooLarge = ReadWholeFile(huge.string());
    EXPECT_FALSE(tooLarge);
    EXPECT_NE(Why(tooLarge).find("larger than"), std::string::npos) << Why(tooLarge);

    std::filesystem::resize_file(huge, kMaxReadFileBytes);
    auto atCap = ReadWholeFile(huge.string());
    ASSERT_TRUE(atCap) << Why(atCap);
    EXPECT_EQ(atCap->size(), kMaxReadFileBytes);
}

TEST_F(AtomicFileTest, MoveAsideKeepsTheFileUnderATimestampedName) {
    const std::string path = (dir_ / "roster.dat").string();
    const Bytes damaged = {0xDE, 0xAD};
    ASSERT_TRUE(WriteFileAtomically(path, damaged));

    auto moved = MoveAside(path, "test: damaged on purpose");
    ASSERT_TRUE(moved);
    // The path is used inside a pattern, so its special characters are escaped first: $& stands
    // for the matched character, and roster.dat becomes roster\.dat. The suffix must then be
    // .damaged- with a timestamp down to the second.
    EXPECT_TRUE(
        std::regex_match(*moved, std::regex(std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                            R"(\.damaged-20\d{6}T\d{6}Z)")))
        << *moved;
    // The file was moved and not copied, so the original path is free for a new save.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadWholeFile(*moved).value_or(Bytes{}), damaged);

    // A second damaged file never replaces the first one.
    ASSERT_TRUE(WriteFileAtomically(path, Bytes{7}));
    // The timestamp counts whole seconds, so a second move can fall into the same one. The name
    // must still differ, or the first damaged file would be overwritten.
    auto movedAgain = MoveAside(path, "test: again");
    ASSERT_TRUE(movedAgain);
    EXPECT_NE(*movedAgain, *moved);
    EXPECT_EQ(ReadWholeFile(*moved).value_or(Bytes{}), damaged);
    EXPECT_EQ(ReadWholeFile(*movedAgain).value_or(Bytes{}), Bytes{7});

    // With no file to move, the result is empty.
    EXPECT_FALSE(MoveAside((dir_ / "absent.dat").string(), "test: nothing there"));
}

#ifdef TAPVAULT_TEST_COIN_JSON
TEST(CoinJson, UsesTheSaveFieldNames) {
    // Chance and CoinDesign are JSON numbers while the amounts are strings, matching the field
    // types of the binary format.
    const auto json = nlohmann::json::parse(R"({"Name":"Gold","Chance":5,"Worth":"10",
      "BaseWorth":"10","UpgradeWorth":"500","UpgradeChance":"2","CoinDesign":3})");
    const Coin coin = json.get<Coin>();
    EXPECT_EQ(coin, MakeCoin("Gold", 5, "10", "10", "500", "2", 3));
    // Converting back must give the same object, so a missing, renamed or additional key fails
    // here.
    EXPECT_EQ(nlohmann::json(coin), json);
}
#endif

}  // namespace
