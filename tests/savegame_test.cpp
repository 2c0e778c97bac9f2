// Saves a player controls: the export document, import, inspect, the automatic backups and
// their restore, and the save code.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "DriverRun.h"
#include "SaveFixture.h"
#include "TestWorld.h"
#include "app/SaveRestore.h"
#include "services/AtomicFile.h"
#include "services/FolderLock.h"
#include "services/SaveBackups.h"
#include "services/SaveCode.h"
#include "services/SaveContents.h"
#include "services/SaveDocument.h"
#include "services/nrbf/CoinFileFormat.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The path is worked out on the first call and kept for the whole test program. Returning a
// reference to the static is fine because it outlives each test.
const std::string& Assets() {
    static const std::string a = TestWorld::AssetsDir();
    return a;
}
// The limits the parser checks a document against come from the game's own assets, loaded once, so
// a change in the assets shifts what these tests accept.
const savedoc::Rules& Rules() {
    static const savedoc::Rules r = *savedoc::RulesFromAssets(Assets());
    return r;
}

// Binary mode keeps the bytes as given. The same helper writes documents, codes and deliberately
// broken save files.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}
// A file that cannot be opened reads as an empty text here, not as an error, so callers that care
// test for existence first.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// What a player would lose: the committed save, the save files' bytes and the backups.
struct FolderState {
    // The settings file has no byte copy in this struct. Its rows are compared through the decoded
    // content, since SQLite may rearrange the file and its log without any saved value changing.
    savedoc::SaveContent content;
    std::map<std::string, std::string> files;
    std::vector<std::string> backups;
    bool operator==(const FolderState&) const = default;
};
// Taken before and after an operation that must fail; the two results are then compared with the
// defaulted equality. Stray files in the folder, such as the document being imported, are not part
// of it.
FolderState StateOf(const std::string& dir) {
    FolderState s;
    auto c = savedoc::ReadCommitted(dir);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. A failed read is reported and the content stays at its default.
    EXPECT_TRUE(c.ok()) << (c ? "" : c.error().message);
    if (c) s.content = *c;
    // A file that does not exist gets no entry in the map, so one that appears or disappears makes
    // two states differ just as changed bytes do.
    for (const char* f : {savedoc::kCoinFile, savedoc::kRosterFile, savedoc::kRemindersFile})
        if (fs::exists(dir + "/" + f)) s.files[f] = ReadText(dir + "/" + f);
    // Backups are compared by path, which catches one added or removed but not one rewritten in
    // place.
    for (const auto& e : backups::List(dir)) s.backups.push_back(e.path);
    return s;
}

// Callers put the subcommand, its file and --data-dir into args; the assets folder is added to
// each command here.
std::string SaveCmd(const std::string& args) { return "save " + args + " --assets " + Assets(); }

// Built anew on each call, so a test can change its copy without touching another's. The export
// time is fixed to keep the text the same between calls.
json ValidDocument() { return savedoc::ToJson(LevelTwoSave(Assets()), "2026-12-24T10:00:00"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The document

TEST(SaveDocument, WhatIsWrittenReadsBackWholeAndThroughTheDocument) {
    // Two round trips are checked: from the folder to content, then from content to document text
    // and back. Both must end at the same expected value.
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    auto read = savedoc::ReadCommitted(dir.path());
    ASSERT_TRUE(read.ok()) << read.error().message;
    const savedoc::SaveContent expected = LevelTwoSave(Assets());
    EXPECT_EQ(*read, expected);
    // Every table beside the game's own is carried, not only the known ones.
    EXPECT_EQ(read->tables.count("statistics"), 1u);
    const std::string text = savedoc::ToJson(*read, "2026-12-24T10:00:00").dump();
    auto back = savedoc::Parse(text, Rules());
    ASSERT_TRUE(back.ok()) << back.error().message;
    // The document carries the export time while the expected content has none, so it is cleared
    // before the whole values are compared.
    back->exportedAt.clear();
    EXPECT_EQ(*back, expected);
    // Amounts are decimal texts in the document, never numbers.
    EXPECT_TRUE(json::parse(text)["prefs"]["Coins"]["value"].is_string());
}

TEST(SaveDocument, HostileDocumentsAreRefusedNamingTheFieldAndChangeNothing) {
    // Used in two ways: as a bare number, which the JSON reader itself must refuse, and as a text
    // in an amount field, which the save rules must refuse.
    const std::string million(1000000, '9');
    // Each case starts from a valid document and spoils one thing, so a refusal can be put down to
    // that change alone.
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        // For a value that is wrong this is the path of the value; for an extra member it is the
        // object holding it, as in coins[0] for an added Cheat field.
        std::string field;         // the error names it
        // Empty means the dumped text is used as it is. Otherwise the change plants a marker and
        // this is the marker with its quotes, so that the replacement ends up as bare text in the
        // JSON.
        std::string rawFrom = {};  // replaced in the text after dumping (numbers json cannot hold)
        std::string rawTo = {};
    };
    // Table and row names sit in quotes inside the expected paths, while array positions are plain
    // numbers counted from 0.
    const std::vector<Case> cases = {
        {"balance as a number", [](json& d) { d["prefs"]["Coins"]["value"] = 5; }, "prefs[\"Coins\"].value"},
        {"chance as a text", [](json& d) { d["coins"][0]["Chance"] = "50"; }, "coins[0].Chance"},
        {"a million-digit number", [](json& d) { d["coins"][3]["Chance"] = "@@"; }, "document", "\"@@\"", million},
        {"a million-digit amount", [&](json& d) { d["coins"][2]["Worth"] = million; }, "coins[2].Worth"},
        {"a fractional level", [](json& d) { d["prefs"]["CurrentLevel"]["value"] = 1.5; },
         "prefs[\"CurrentLevel\"].value"},
        {"a level out of range", [](json& d) { d["prefs"]["CurrentLevel"]["value"] = 7; },
         "prefs[\"CurrentLevel\"].value"},
        {"a missing field", [](json& d) { d["coins"][1].erase("UpgradeWorth"); }, "coins[1].UpgradeWorth"},
        {"a missing part", [](json& d) { d.erase("roster"); }, "roster"},
        {"an extra field", [](json& d) { d["coins"][0]["Cheat"] = true; }, "coins[0]"},
        {"an extra part", [](json& d) { d["gems"] = 9; }, "document"},
        {"an unknown coin", [](json& d) { d["coins"][25]["Name"] = "Platinum"; }, "coins[25].Name"},
        {"coins out of order", [](json& d) { std::swap(d["coins"][0], d["coins"][1]); }, "coins[0].Name"},
        {"an unknown mini game", [](json& d) { d["roster"][4] = "MiniGame9"; }, "roster[4]"},
        {"a wrong version", [](json& d) { d["version"] = 2; }, "version"},
        {"not a save", [](json& d) { d["format"] = "something-else"; }, "format"},
        {"a table name with SQL", [](json& d) { d["tables"]["x; DROP TABLE prefs"] = json::object(); },
         "tables[\"x; DROP TABLE prefs\"]"},
        {"a bookkeeping table", [](json& d) { d["tables"]["save_generation"] = json::object(); },
         "tables[\"save_generation\"]"},
        {"a row of no type",
         [](json& d) {
             // The row has both of its members and a known table, which leaves the type name as
             // the thing to be refused.
             d["tables"]["device"]["k"] = {{"type", "blob"}, {"value", 1}};
         },
         "tables[\"device\"][\"k\"].type"},
        {"a float beyond single precision", [](json& d) { d["prefs"]["DblCashTimer"]["value"] = 1e300; },
         "prefs[\"DblCashTimer\"].value"},
        {"a reminder of the wrong shape", [](json& d) { d["reminders"]["notifications"][0]["id"] = "2"; },
         "reminders.notifications[0].id"},
        {"not JSON at all", [](json& d) { d = "@@"; }, "document", "\"@@\"", "{\"format\": "},
    };

    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // Taken once before the loop: since no case may change the folder, the same state has to hold
    // after all of them.
    const FolderState before = StateOf(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json doc = ValidDocument();
        c.change(doc);
        std::string text = doc.dump();
        // Chance as "@@" dumps with its quotes, and swapping quotes and marker for the digits
        // leaves an unquoted number. In the last case the whole document is the marker, so the
        // text becomes a cut-off object. A marker that is not found makes replace throw.
        if (!c.rawFrom.empty()) text.replace(text.find(c.rawFrom), c.rawFrom.size(), c.rawTo);
        auto parsed = savedoc::Parse(text, Rules());
        // Fatal, because the next line reads the error, which is there only when parsing failed.
        ASSERT_FALSE(parsed.ok());
        // rfind with position 0 tests for a prefix. The added colon makes the path match exactly:
        // "coins[0]:" does not accept a message about coins[0].Chance.
        EXPECT_EQ(parsed.error().message.rfind(c.field + ":", 0), 0u) << parsed.error().message;
        // The command refuses it too, with the field, and leaves the folder as it was.
        const std::string file = dir.path() + "/hostile.json";
        // The file lies inside the save folder itself. It is not among the files StateOf looks at,
        // so it does not disturb the comparison.
        WriteText(file, text);
        DriverResult r = RunBinary(SaveCmd("import " + file + " --data-dir " + dir.path()));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.field), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
        fs::remove(file);
        EXPECT_TRUE(StateOf(dir.path()) == before);
    }
    // The unchanged document itself is taken (the table changes are what is refused).
    ASSERT_TRUE(savedoc::Parse(ValidDocument().dump(), Rules()).ok());
}

// ---------------------------------------------------------------------------------------
// The commands

TEST(SaveCommands, ExportThenImportOnAnEmptyFolderGivesTheSameGameState) {
    TempFolder original, copy;
    WriteLevelTwoSave(original.path(), Assets());
    // The document is put next to the copy's folder and not in it, so that the import really
    // starts from an empty folder. Using the folder's own name keeps it apart from other runs.
    const std::string file = copy.path() + "/../" + fs::path(copy.path()).filename().string() + ".json";
    DriverResult exported = RunBinary(SaveCmd("export " + file + " --data-dir " + original.path()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Without a file name the document goes to standard output. The prefs are compared and not the
    // whole text, since the two exports are made at different moments and may carry different
    // times.
    DriverResult toStdout = RunBinary(SaveCmd("export --data-dir " + original.path()));
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(json::parse(toStdout.out)["prefs"], json::parse(ReadText(file))["prefs"]);

    DriverResult imported = RunBinary(SaveCmd("import " + file + " --data-dir " + copy.path()));
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The balance is a 7 followed by 74 threes, 75 digits in all. That is far beyond any built-in
    // number type, so a conversion on the way would show up here.
    EXPECT_NE(imported.out.find("balance 7" + std::string(74, '3') + ", level 2"), std::string::npos) << imported.out;
    fs::remove(file);

    // The same seed and zero frames for both runs leave the save folder as the one difference
    // between them.
    const std::string run = "--headless --seed 7 --frames 0 --assets " + Assets() + " --data-dir ";
    DriverResult a = RunBinary(run + original.path());
    DriverResult b = RunBinary(run + copy.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    json sa = a.Last(), sb = b.Last();
    // Checked before the fields are read, because indexing a null json value by name creates the
    // member instead of failing.
    ASSERT_FALSE(sa.is_null());
    EXPECT_EQ(sa["Coins"], "7" + std::string(74, '3'));
    EXPECT_EQ(sa["CurrentLevel"], 2);
    EXPECT_EQ(sa["MiniGame"].size(), 85u);
    // Comparing the whole state also covers parts of the save that the lines above do not name.
    EXPECT_EQ(sa, sb);
}

TEST(SaveCommands, ExportOfAFolderWithoutASaveSaysSoAndCreatesNothing) {
    TempFolder dir;
    const std::string missing = dir.path() + "/never-played";
    const std::string empty = dir.path() + "/empty";
    fs::create_directories(empty);
    // A folder that does not exist and one that is there but empty give different reasons, and
    // each is tried with and without a target file.
    for (const auto& [folder, why] :
         {std::pair<std::string, std::string>{missing, "no such folder"}, {empty, "the folder holds no saved game"}}) {
        SCOPED_TRACE(folder);
        // The empty target exports to standard output; the other starts with a space because it is
        // joined straight onto the word export.
        for (const std::string& target : {std::string(), " " + dir.path() + "/out.json"}) {
            DriverResult r = RunBinary(SaveCmd("export" + target + " --data-dir " + folder));
            EXPECT_EQ(r.exitCode, 1);
            // Standard output is where the document would go, so the explanation has to stay out
            // of it for anyone piping the result.
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("there is no save in " + folder + " (" + why), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir.path() + "/out.json"));
        }
    }
    // Looking for a save must not make the folder, nor leave a new settings file in an empty one,
    // which opening a database for writing could do.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST(SaveCommands, ImportAndRestoreRefuseWhileTheGameHoldsTheFolder) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // Gives "restore 1" a valid backup to work on, so its refusal below comes from the lock and
    // not from an empty list.
    ASSERT_TRUE(backups::Write(dir.path(), ValidDocument().dump(), DateTime::FromCivil(2026, 12, 23, 9, 0, 0)).ok());
    const std::string file = dir.path() + "/other.json";
    json other = ValidDocument();
    // A balance of 12 differs from the one in the folder, so an import that slipped through the
    // lock would be seen in the state.
    other["prefs"]["Coins"]["value"] = "12";
    WriteText(file, other.dump());
    const FolderState before = StateOf(dir.path());

    // The test holds the lock in its own process while the commands run in others, so the lock has
    // to work between processes.
    auto lock = FolderLock::Take(dir.path());  // as a running game does
    ASSERT_TRUE(lock.ok());
    for (const std::string& cmd : {"import " + file, std::string("restore 1")}) {
        SCOPED_TRACE(cmd);
        DriverResult r = RunBinary(SaveCmd(cmd + " --data-dir " + dir.path()));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("another copy of the game"), std::string::npos) << r.err;
        EXPECT_TRUE(StateOf(dir.path()) == before);
    }
    // Reading is fine while it runs.
    DriverResult exported = RunBinary(SaveCmd("export --data-dir " + dir.path()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(json::parse(exported.out)["prefs"]["Coins"]["value"], "7" + std::string(74, '3'));

    // Once it is gone, the import lands and the save it replaced is kept as a backup.
    *lock = FolderLock();
    // Assigning an empty lock over the held one has let go of the folder, so the same command that
    // was refused above now succeeds.
    DriverResult r = RunBinary(SaveCmd("import " + file + " --data-dir " + dir.path()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Settings values are a variant; std::get throws if the balance came back as anything but a
    // text.
    EXPECT_EQ(std::get<std::string>(StateOf(dir.path()).content.prefs["Coins"]), "12");
    auto list = backups::List(dir.path());
    // One backup was written at the start of the test and one was made by this import. The refused
    // attempts added none.
    ASSERT_EQ(list.size(), 2u);
    auto kept = backups::Read(list.front(), Rules());
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(savedoc::Balance(*kept), "7" + std::string(74, '3'));
}

// A commit that fails once the settings transaction has begun takes everything back: the
// settings rows, the other tables, the files and the backup made for it.
TEST(SaveCommands, AnImportWhoseCommitFailsChangesNothing) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // Must come before the blocking folders are made. Those carry names StateOf does not look at,
    // so they do not count as a change.
    const FolderState before = StateOf(dir.path());
    // The staged versions of the next commits cannot be created.
    for (int n = 1; n < 10; ++n) fs::create_directories(dir.path() + "/coins.tvd.gen-" + std::to_string(n));
    // Settings rows, an extra table and the roster are all changed, so a commit that was only
    // partly undone would differ from the state before in at least one of them.
    savedoc::SaveContent other = LevelTwoSave(Assets());
    other.prefs["Coins"] = std::string("1");
    other.tables["device"].clear();
    other.roster->MiniGameName.resize(1);
    std::string keptAs;
    // The function is called directly and not through the command, so the failure is seen in its
    // returned status. The earlier loop put folders under the staged names for generations 1 to 9,
    // and a file cannot be created where a folder has the name.
    Status done = ReplaceSave(dir.path(), other, true, &keptAs);
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(StateOf(dir.path()) == before);
}

// Imports in a row: each is read back whole by the export, the last by the game's store,
// and the settings file's log that an import leaves for the next opening stays short
// (every opening reads all of it).
TEST(SaveCommands, ImportsInARowReadBackAndKeepTheLogShort) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    savedoc::SaveContent next = LevelTwoSave(Assets());
    const std::string settings = dir.path() + "/" + savedoc::kSettingsFile;
    // The longest size over the whole series is kept, since a log that had been emptied by the
    // last import would hide how far it grew in between.
    std::uintmax_t longest = 0;
    for (int i = 1; i <= 12; ++i) {
        // The counter in front makes each balance different, from 61 digits for import 1 to 62 for
        // import 12, so reading back an earlier import cannot pass as the current one.
        next.prefs["Coins"] = std::to_string(i) + std::string(60, '7');
        ASSERT_TRUE(ReplaceSave(dir.path(), next, true, nullptr).ok()) << "import " << i;
        auto exported = savedoc::ReadCommitted(dir.path());
        ASSERT_TRUE(exported.ok()) << exported.error().message;
        EXPECT_TRUE(*exported == next) << "import " << i;
        // The error-code overloads are used because the log may be missing, or go away between the
        // two calls, and that should not throw.
        std::error_code ec;
        if (fs::exists(settings + "-wal", ec)) longest = std::max(longest, fs::file_size(settings + "-wal", ec));
    }
    // A level-2 import adds about 32 KB to the log; twelve of them never copied would be
    // near 400 KB.
    EXPECT_GT(longest, 0u);
    // The bound lies between one import's share and the full sum: 256 KB is room for about eight
    // imports of 32 KB, so twelve fit only if the log is copied into the database on the way.
    EXPECT_LT(longest, 256u * 1024u);
    SettingsStore game;
    // Opened after the size checks, because opening the database can itself copy or remove the
    // log.
    ASSERT_TRUE(game.Open(settings));
    EXPECT_EQ(game.GetString("Coins", ""), std::get<std::string>(next.prefs["Coins"]));
}

// A real read-only folder and a real full disk (tmpfs mounts, where the machine allows them).
TEST(SaveCommands, AnImportOnAReadOnlyOrFullDiskChangesNothing) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        TempFolder dir;
        // The mount covers the still empty folder, so the save has to be written after it.
        // Mounting needs rights that an ordinary user lacks, hence the skip. The small size lets
        // the disk be filled quickly.
        if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
        WriteLevelTwoSave(dir.path(), Assets());
        // The document lives outside the mounted disk: it can be read and removed while the folder
        // is read-only, and it takes none of the limited space.
        const std::string file = fs::temp_directory_path() / (fs::path(dir.path()).filename().string() + ".json");
        json other = ValidDocument();
        other["prefs"]["Coins"]["value"] = "12";
        WriteText(file, other.dump());
        const FolderState before = StateOf(dir.path());
        if (full) {
            // Blocks of 4 KB are written until one fails. The flush after each pushes it out of
            // the stream's buffer, so a full disk is noticed at that block.
            std::ofstream filler(dir.path() + "/filler", std::ios::binary);
            std::string block(4096, 'x');
            while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
        } else {
            // Remounting keeps the contents and changes only the access, so the save written above
            // is still there. Unlike file permissions, this also stops a root user from writing.
            ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        DriverResult r = RunBinary(SaveCmd("import " + file + " --data-dir " + dir.path()));
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
        // Gives the space back before the state is read, so that the reading itself does not run
        // into the full disk.
        if (full) fs::remove(dir.path() + "/filler");
        // In the read-only turn the folder is still mounted that way here, so the committed save
        // has to be readable without any write.
        EXPECT_TRUE(StateOf(dir.path()) == before);
        fs::remove(file);
        // A detaching unmount takes the mount out of the tree at once even if something still has
        // it open, so the next turn and the removal of the folder meet a plain folder.
        umount2(dir.path().c_str(), MNT_DETACH);
    }
}

TEST(SaveCommands, ContentsAreDecodedAndNothingIsChanged) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // Unlike FolderState, this takes the raw bytes of each file in the folder, the database and
    // any log beside it included: inspecting must not even touch those.
    std::map<std::string, std::string> bytes;
    for (auto& e : fs::directory_iterator(dir.path())) bytes[e.path().string()] = ReadText(e.path().string());
    DriverResult r = RunBinary(SaveCmd("inspect --data-dir " + dir.path()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["coins"]["status"], "ok");
    EXPECT_EQ(j["coins"]["decoded"]["SaveObjectCoin"]["CoinsData"][0]["Name"], "Conspiracy");
    // The raw records are listed next to the decoded object, starting with the stream's header.
    EXPECT_EQ(j["coins"]["records"][0]["record"], "SerializationHeaderRecord");
    EXPECT_EQ(j["roster"]["decoded"]["SaveObject"]["MiniGameName"].size(), 85u);
    EXPECT_EQ(j["settings"]["tables"]["statistics"].size(), 2u);
    EXPECT_TRUE(j["settings"]["bookkeeping"].contains("replaced_values"));
    EXPECT_EQ(j["reminders"]["status"], "ok");
    // The maps are keyed by path, so a file that inspect left behind fails the comparison as much
    // as changed bytes. The names are gathered only for the failure message.
    std::map<std::string, std::string> after;
    std::string names;
    for (auto& e : fs::directory_iterator(dir.path())) {
        after[e.path().string()] = ReadText(e.path().string());
        names += e.path().filename().string() + " ";
    }
    EXPECT_TRUE(after == bytes) << names;
}

TEST(SaveContents, ADamagedStreamShowsWhatWasReadAndWhereItStopped) {
    SaveObjectCoin coins = *LevelTwoSave(Assets()).coins;
    std::vector<uint8_t> bytes = EncodeSaveObjectCoin(coins);
    // Cut inside the first coin's name ("Conspiracy"): its string record is cut short.
    const std::string name = "Conspiracy";
    // Finds the first place the name's letters occur, so the cut follows the encoder's output and
    // does not depend on a fixed offset.
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // Four of the ten letters stay, so the record's type, id and length are complete while its
    // text runs out.
    const size_t cut = size_t(at - bytes.begin()) + 4;
    bytes.resize(cut);
    json j = saveinspect::NrbfFile(bytes, "coins");
    EXPECT_EQ(j["status"], "damaged");
    EXPECT_EQ(j["stoppedAt"]["record"], "BinaryObjectString");
    // Going back from the cut: 4 letters, 1 byte of length, 4 of id and 1 of type lead to the
    // record's first byte. The length takes a single byte because 10 is below 128; a name of 128
    // bytes or more would need a wider prefix.
    const size_t stringRecord = cut - 4 - 1 - 4 - 1;  // type byte, id, length prefix
    // Five bytes past the record's start, after type and id, is the length prefix. The reported
    // place is thus where the unreadable string begins, not the end of the data.
    EXPECT_EQ(j["stoppedAt"]["offset"], stringRecord + 5);
    // The record that could not be finished is still listed as the last one.
    EXPECT_EQ(j["records"].back()["offset"], stringRecord);
    EXPECT_EQ(j["records"][2]["record"], "ClassWithMembersAndTypes");
    EXPECT_EQ(j["records"][2]["text"], "SaveObjectCoin");
    // A damaged stream yields its records but no decoded object, so half-read coins are not shown
    // as if they were the save.
    EXPECT_FALSE(j.contains("decoded"));
}

// ---------------------------------------------------------------------------------------
// Backups

TEST(SaveBackups, AtMostOneSnapshotEveryTenMinutes) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // The schedule gets its time from this clock through a pointer, so the clock is declared first
    // and outlives both schedules. No real waiting is needed.
    ManualClock clock(DateTime::FromCivil(2026, 12, 24, 9, 0, 0));
    {
        backups::Schedule s(dir.path(), &clock);
        s.Committed();  // the first commit of a run with no backups yet
        s.Flush();
        EXPECT_EQ(backups::List(dir.path()).size(), 1u);
        // 599 seconds is one short of the ten minutes; the single second added afterwards reaches
        // exactly 600, which already counts as due.
        clock.Advance(TimeSpan::FromSeconds(599));
        s.Committed();
        s.Flush();
        EXPECT_EQ(backups::List(dir.path()).size(), 1u);
        clock.Advance(TimeSpan::FromSeconds(1));
        // Two commits at the same moment give one snapshot: the list grows from one to two, not to
        // three.
        s.Committed();
        s.Committed();
        s.Flush();
        EXPECT_EQ(backups::List(dir.path()).size(), 2u);
        EXPECT_EQ(s.Written(), 2);
    }
    // A restart five minutes later waits for the rest of the ten minutes.
    clock.Advance(TimeSpan::FromSeconds(300));
    // The first schedule is gone by now, so what the new one knows of earlier snapshots has to
    // come from the folder. The last was at 09:10 and it is 09:15, which is too soon.
    backups::Schedule again(dir.path(), &clock);
    again.Committed();
    again.Flush();
    EXPECT_EQ(backups::List(dir.path()).size(), 2u);
    clock.Advance(TimeSpan::FromSeconds(300));
    again.Committed();
    again.Flush();
    auto list = backups::List(dir.path());
    ASSERT_EQ(list.size(), 3u);
    // 09:10 plus the two steps of 300 seconds. The newest backup stands first in the list.
    EXPECT_EQ(list.front().when.ToIso8601(), "2026-12-24T09:20:00");
    auto snap = backups::Read(list.front(), Rules());
    ASSERT_TRUE(snap.ok()) << snap.error().message;
    // The snapshot is an export document and so carries a time, which the expected content lacks.
    snap->exportedAt.clear();
    EXPECT_EQ(*snap, LevelTwoSave(Assets()));
}

TEST(SaveBackups, KeepsTheTenNewestAndTheLastOfEachDayForAWeek) {
    TempFolder dir;
    // Three a day (09:00, 12:00, 18:00) from 1 to 12 December.
    for (int day = 1; day <= 12; ++day)
        for (int hour : {9, 12, 18})
            ASSERT_TRUE(backups::Write(dir.path(), "{}", DateTime::FromCivil(2026, 12, day, hour, 0, 0)).ok());
    // No separate call thins out the backups: of the 36 written, writing and listing alone must
    // leave 13. The texts are just "{}", since age and not content decides here.
    std::vector<std::string> kept;
    for (const auto& e : backups::List(dir.path())) kept.push_back(e.when.ToIso8601());
    // The ten newest use up three each from 12, 11 and 10 December and one from the 9th. The week
    // counted back from the 12th reaches the 6th, and its days not yet covered add one each; the
    // 5th and earlier are gone.
    const std::vector<std::string> expected = {// the ten newest
                                               "2026-12-12T18:00:00", "2026-12-12T12:00:00", "2026-12-12T09:00:00",
                                               "2026-12-11T18:00:00", "2026-12-11T12:00:00", "2026-12-11T09:00:00",
                                               "2026-12-10T18:00:00", "2026-12-10T12:00:00", "2026-12-10T09:00:00",
                                               "2026-12-09T18:00:00",
                                               // the last of the other days of the week (6 to 8 December)
                                               "2026-12-08T18:00:00", "2026-12-07T18:00:00", "2026-12-06T18:00:00"};
    EXPECT_EQ(kept, expected);
}

TEST(SaveBackups, ADamagedSaveAtStartIsRestoredFromTheNewestGoodBackup) {
    struct Case {
        const char* damaged;
        // Gets the folder and spoils one file in it; the error text and the name of the file set
        // aside are then checked against the damaged name.
        std::function<void(const std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"coins.tvd",
         [](const std::string& d) { fs::resize_file(d + "/coins.tvd", fs::file_size(d + "/coins.tvd") / 2); }},
        {"minigames.tvd", [](const std::string& d) { WriteText(d + "/minigames.tvd", "not a stream"); }},
        {"settings.sqlite3",
         [](const std::string& d) {
             // The log goes too, because SQLite could otherwise take valid pages from it and the
             // damage might not show. Removing a file that is not there is no error.
             fs::remove(d + "/settings.sqlite3-wal");
             fs::remove(d + "/settings.sqlite3-shm");
             WriteText(d + "/settings.sqlite3", std::string(8192, 'x'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        TempFolder dir;
        WriteLevelTwoSave(dir.path(), Assets());
        // Read from the folder before the damage, as the value the restore has to bring back in
        // full, including the parts that were not damaged.
        const savedoc::SaveContent good = *savedoc::ReadCommitted(dir.path());
        // The export time is only "x" here, and the backup still has to count as good: its age
        // comes from the time given to Write.
        ASSERT_TRUE(
            backups::Write(dir.path(), savedoc::ToJson(good, "x").dump(), DateTime::FromCivil(2026, 12, 23, 21, 15, 0))
                .ok());
        // A newer snapshot that is itself broken is passed over.
        ASSERT_TRUE(backups::Write(dir.path(), "{\"format\":", DateTime::FromCivil(2026, 12, 23, 22, 0, 0)).ok());
        c.damage(dir.path());

        // Returns the message for the player when something was restored and nothing otherwise.
        std::optional<std::string> told = RestoreDamagedSave(dir.path(), Assets());
        ASSERT_TRUE(told.has_value());
        EXPECT_NE(told->find(c.damaged), std::string::npos) << *told;
        // The time named is 21:15, not the 22:00 of the newer broken snapshot.
        EXPECT_NE(told->find("2026-12-23 21:15:00"), std::string::npos) << *told;
        auto now = savedoc::ReadCommitted(dir.path());
        ASSERT_TRUE(now.ok()) << now.error().message;
        EXPECT_EQ(*now, good);
        // The damaged file has to survive under its own name with ".damaged-" and some ending, so
        // the search is by prefix.
        bool keptAside = false;
        for (auto& e : fs::directory_iterator(dir.path()))
            keptAside = keptAside || e.path().filename().string().rfind(std::string(c.damaged) + ".damaged-", 0) == 0;
        EXPECT_TRUE(keptAside);
        // Nothing is damaged any more: the next start restores nothing.
        EXPECT_FALSE(RestoreDamagedSave(dir.path(), Assets()).has_value());
    }
}

TEST(SaveBackups, TheGameTellsThePlayerWhatWasRestored) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    ASSERT_TRUE(backups::Write(dir.path(), savedoc::ToJson(*savedoc::ReadCommitted(dir.path()), "x").dump(),
                               DateTime::FromCivil(2026, 12, 23, 21, 15, 0))
                    .ok());
    WriteText(dir.path() + "/coins.tvd", "broken");
    // The log level is raised through the environment so that the toast's text reaches standard
    // error, where a run without a window can be checked.
    DriverResult r =
        RunBinary("--headless --frames 0 --assets " + Assets() + " --data-dir " + dir.path(), "TAPVAULT_LOG=info");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Toast: The save was damaged (coins.tvd); restored the backup of 2026-12-23 21:15:00."),
              std::string::npos)
        << r.err;
    json state = r.Last();
    EXPECT_EQ(state["Coins"], "7" + std::string(74, '3'));
    // Coins come from coins.tvd, the file that was broken, so this shows the backup's coins in use
    // and not fresh ones; the balance above lives in the settings.
    EXPECT_EQ(state["AllCoins"][0]["Worth"], LevelTwoSave(Assets()).coins->CoinsData[0].Worth);
}

TEST(SaveBackups, WithoutAGoodBackupNothingIsRestored) {
    TempFolder dir;
    WriteLevelTwoSave(dir.path(), Assets());
    // An empty array is valid JSON but not a save document, so the one backup present is read and
    // turned down.
    ASSERT_TRUE(backups::Write(dir.path(), "[]", DateTime::FromCivil(2026, 12, 23, 21, 15, 0)).ok());
    WriteText(dir.path() + "/coins.tvd", "broken");
    EXPECT_FALSE(RestoreDamagedSave(dir.path(), Assets()).has_value());
    EXPECT_EQ(ReadText(dir.path() + "/coins.tvd"), "broken");  // left for the game to keep aside
}

// ---------------------------------------------------------------------------------------
// The save code

TEST(SaveCode, CarriesTheDocumentAndRefusesDamage) {
    const std::string doc = ValidDocument().dump();
    // The damaged codes below are all cut or altered from this good one.
    const std::string code = savecode::Encode(doc);
    ASSERT_EQ(code.rfind("TV1:", 0), 0u);
    // The alphabet after the prefix is the URL-safe form of Base64, with - and _ and no = padding,
    // so a code passes through chats and links unchanged.
    EXPECT_EQ(code.find_first_not_of("TV1:ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Leading blanks, a line break in the middle and one at the end stand for what pasting tends
    // to add; all have to be skipped.
    auto back = savecode::Decode("  " + code.substr(0, 40) + "\n" + code.substr(40) + "\n", savedoc::kMaxDocumentBytes);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, doc);

    // One byte over the limit. Encoding does not refuse it, so the limit has to be kept by the
    // decoder while unpacking.
    const std::string bomb = savecode::Encode(std::string(savedoc::kMaxDocumentBytes + 1, ' '));
    // The foreign character replaces the one at position 20, so the length stays right, and
    // dropping 4 characters removes just "TV1:". The added "AAAA" uses allowed letters, so it must
    // be refused for where it stands and not for what it is.
    const struct {
        const char* what;
        std::string code;
    } bad[] = {
        {"cut short", code.substr(0, code.size() / 2)},
        {"a foreign character", code.substr(0, 20) + "+" + code.substr(21)},
        {"no prefix", code.substr(4)},
        {"something after the end", code + "AAAA"},
        {"unpacks past the limit", bomb},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(savecode::Decode(b.code, savedoc::kMaxDocumentBytes).ok());
    }
    // The command takes a code as well as a document.
    TempFolder dir;
    const std::string file = dir.path() + "/code.txt";
    WriteText(file, code);
    // The folder holds no save yet, only the code's own file, so the level read afterwards can
    // come from nothing but the code.
    DriverResult r = RunBinary(SaveCmd("import " + file + " --data-dir " + dir.path()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(savedoc::Level(*savedoc::ReadCommitted(dir.path())), 2);
}

// ---------------------------------------------------------------------------------------
// In the game: the settings menu's buttons, the clipboard and a dropped file

// The code holds the game as it is on screen, not only what was saved before: coins
// credited since the last save are in it.
TEST(SaveInGame, ExportHoldsTheBalanceOnScreen) {
    TempFolder dir;
    // The script taps seven times, waits, and then exports from the settings menu in the same run,
    // without a restart that would force a save first.
    DriverResult r = RunDriver(
        dir.path(), "tap\ntap\ntap\ntap\ntap\ntap\ntap\nwait 5\nclick SetSettingsMenu.true\nclick ExportSave\n",
        "--seed 3 --assets " + Assets());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string onScreen = r.Last()["Coins"].get<std::string>();
    // With a balance of 0 a stale export would look the same as a correct one, so the taps must
    // have earned something.
    ASSERT_NE(onScreen, "0");
    Result<std::string> document = savecode::Decode(r.Last().value("clipboard", ""), savedoc::kMaxDocumentBytes);
    ASSERT_TRUE(document.ok());
    Result<savedoc::SaveContent> content = savedoc::Parse(*document, Rules());
    ASSERT_TRUE(content.ok()) << content.error().message;
    ASSERT_EQ(content->prefs.count("Coins"), 1u);
    // Compared as a settings value, so both the digits and the fact that the balance is a text
    // have to match.
    EXPECT_EQ(content->prefs.at("Coins"), SettingsStore::Value(onScreen));
}

TEST(SaveInGame, ExportPutsACodeOnTheClipboardAndImportAsksFirst) {
    // The three runs on the second folder build on each other: a refused code, an offer declined
    // and an offer accepted. The first two must leave its balance at 0.
    TempFolder from, to;
    WriteLevelTwoSave(from.path(), Assets());
    const std::string run = "--seed 3 --assets " + Assets();
    DriverResult exported = RunDriver(from.path(), "click SetSettingsMenu.true\nclick ExportSave\n", run);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string code = exported.Last().value("clipboard", "");
    ASSERT_EQ(code.rfind("TV1:", 0), 0u) << code.substr(0, 40);
    EXPECT_NE(exported.err.find("Toast: Save code copied to the clipboard."), std::string::npos);

    // A damaged code is refused with a toast and nothing is offered.
    DriverResult refused = RunDriver(
        to.path(), "click SetSettingsMenu.true\nclipboard " + code.substr(0, code.size() / 2) + "\nclick ImportSave\n",
        run);
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_FALSE(refused.Last()["importOffered"].get<bool>());
    EXPECT_NE(refused.err.find("Toast: No save imported"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.Last()["Coins"], "0");

    // The good code: the dialog names the balance and level; "Keep mine" changes nothing.
    const std::string paste = "click SetSettingsMenu.true\nclipboard " + code + "\nclick ImportSave\ndump\n";
    DriverResult kept = RunDriver(to.path(), paste + "click ConfirmImport.false\n", run);
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    // The dump in the script prints the state while the dialog is open, as the first line of
    // output. The state after the click comes later, through Last.
    json offered = json::parse(kept.out.substr(0, kept.out.find('\n')));
    EXPECT_TRUE(offered["importOffered"].get<bool>());
    EXPECT_EQ(offered["importDetails"],
              "Replace your save with this one?\nBalance " + std::string("7") + std::string(74, '3') + ", level 2");
    EXPECT_EQ(kept.Last()["Coins"], "0");

    // Play goes on from the imported save at once: a tap after it counts on top of the
    // imported statistics.
    DriverResult taken = RunDriver(to.path(), paste + "click ConfirmImport.true\nframes 2\ntap\n", run);
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    json state = taken.Last();
    EXPECT_EQ(state["Coins"], "7" + std::string(74, '3'));
    EXPECT_EQ(state["CurrentLevel"], 2);
    EXPECT_EQ(state["MiniGame"].size(), 85u);
    EXPECT_NE(taken.err.find("Toast: Save imported: balance " + std::string("7") + std::string(74, '3') + ", level 2."),
              std::string::npos)
        << taken.err;
    // The save it replaced is kept; this machine's own choices stay.
    bool keptOld = false;
    // Level 0 marks the save this folder had before, as the imported one is at level 2. Backups
    // that cannot be read are passed over, and one match is enough.
    for (const auto& e : backups::List(to.path())) {
        auto c = backups::Read(e, Rules());
        keptOld = keptOld || (c && savedoc::Level(*c) == 0);
    }
    EXPECT_TRUE(keptOld);
    savedoc::Table stats = savedoc::ReadCommitted(to.path())->tables["statistics"];
    // The count has 30 digits, more than a 64-bit integer holds, so it is kept as a text and the
    // tap has to be added in decimal.
    EXPECT_EQ(stats["taps"], SettingsStore::Value(std::string("123456789012345678901234567891")));
    EXPECT_EQ(stats["prestiges"], SettingsStore::Value(int32_t(2)));
    // Looked up with count, which does not create the row it asks about.
    EXPECT_EQ(savedoc::ReadCommitted(to.path())->tables["device"].count("usageReports"), 0u);
}

TEST(SaveInGame, ASaveFileDroppedOnTheWindowIsOffered) {
    TempFolder dir;
    // Written beside the data folder, so the run starts with a folder that holds no save and no
    // stray document.
    const std::string file = dir.path() + "/../" + fs::path(dir.path()).filename().string() + "-drop.json";
    WriteText(file, ValidDocument().dump());
    // The drop needs no settings menu and no clipboard. Nothing confirms the dialog, so the offer
    // is still open in the final state.
    DriverResult r = RunDriver(dir.path(), "drop " + file + "\n", "--assets " + Assets());
    fs::remove(file);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Last()["importOffered"].get<bool>());
    EXPECT_EQ(r.Last()["importDetails"],
              "Replace your save with this one?\nBalance " + std::string("7") + std::string(74, '3') + ", level 2");
}
