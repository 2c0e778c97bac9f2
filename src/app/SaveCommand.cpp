/*
 * Runs one `save` subcommand on a data folder and turns its outcome into an exit status.
 * RunSaveCommand parses the arguments into a SaveArgs and hands it to the command's handler.
 * Import and Restore first check the whole new save against rules taken from the assets, then meet
 * in Replace, which locks the folder and swaps the save. Export, Backups and inspect take no
 * folder lock. Errors that end a command go to `err`, with status 2 for wrong usage and 1
 * otherwise, so that `out` can carry an exported document.
 */
#include "app/SaveCommand.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "app/SaveRestore.h"
#include "services/AtomicFile.h"
#include "services/Clock.h"
#include "services/SaveBackups.h"
#include "services/SaveCode.h"
#include "services/SaveContents.h"
#include "services/SaveDocument.h"

using nlohmann::json;

const char* SaveUsageText() {
    return "Usage: tapvault save COMMAND [--data-dir DIR] [--assets DIR]\n"
           "  export [FILE]   write the whole saved game as one JSON document (standard output\n"
           "                  without FILE); works while the game runs\n"
           "  import FILE     check the document (or a TV1: save code) in FILE and, when all of it\n"
           "                  is sound, replace the saved game with it; the current save is kept\n"
           "                  as a backup first\n"
           "  inspect         show what the data folder holds, decoded; changes nothing\n"
           "  backups         list the automatic backups, newest first, numbered\n"
           "  restore N       replace the saved game with backup number N\n"
           "  --data-dir DIR  the data folder (default: $XDG_DATA_HOME/tapvault or ~/.local/share/tapvault)\n"
           "  --assets DIR    folder holding coins.json (import and restore check coin names against it)\n"
           "Import and restore refuse while the game runs on the same folder.\n";
}

namespace {

// After a successful parse `command` is filled and `dataDir` has its default; `assetsDir` stays
// empty without --assets, which leaves the search to FindAssets.
struct SaveArgs {
    std::string command;
    std::vector<std::string> positional;
    std::string dataDir, assetsDir;
};

// Options may stand before or after the command; the first bare word is the command and later ones
// are positional. So `import --data-dir=/tmp/x s.json` gives command `import`, dataDir `/tmp/x`
// and the positional `s.json`. When an option is repeated, the last value wins.
Result<SaveArgs> ParseSaveArgs(int argc, char** argv) {
    SaveArgs a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first `=`, and just in words starting with `--`: a file called a=b.json
        // stays whole, and a folder name may contain `=`.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        if (arg == "--data-dir" || arg == "--assets") {
            if (!inlineValue) {
                if (i + 1 >= argc) return MakeError(arg + " needs a value");
                value = argv[++i];
            }
            // An empty value, as from `--data-dir=`, must fail here; let through, it would look
            // like an option not given and the default folder would be used.
            if (value.empty()) return MakeError(arg + " needs a folder name (it is empty)");
            (arg == "--data-dir" ? a.dataDir : a.assetsDir) = value;
        } else if (arg.rfind("--", 0) == 0) {
            return MakeError("unknown option " + arg);
        } else if (a.command.empty()) {
            a.command = arg;
        } else {
            a.positional.push_back(arg);
        }
    }
    if (a.command.empty()) return MakeError("which save command? (export, import, inspect, backups, restore)");
    if (a.dataDir.empty()) a.dataDir = GameHost::DefaultDataDir();
    return a;
}

Result<savedoc::Rules> Rules(const SaveArgs& a) {
    const std::string assets = GameHost::FindAssets(a.assetsDir);
    if (assets.empty()) return MakeError(GameHost::MissingAssetsMessage(a.assetsDir));
    return savedoc::RulesFromAssets(assets);
}

// The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw on such a
// string.
std::string Dump(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

int Export(const SaveArgs& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() > 1) {
        err << "tapvault: save export takes at most one FILE\n";
        return 2;
    }
    // Nothing is created: a folder that is not there, or holds no save, is said so.
    std::error_code ec;
    // With `ec` given, a folder that cannot be examined counts as missing instead of throwing.
    if (!std::filesystem::is_directory(a.dataDir, ec)) {
        err << "tapvault: there is no save in " << a.dataDir << " (no such folder); nothing was exported\n";
        return 1;
    }
    Result<savedoc::SaveContent> content = savedoc::ReadCommitted(a.dataDir);
    if (!content) {
        err << "tapvault: cannot export the save in " << a.dataDir << ": " << content.error().message << "\n";
        return 1;
    }
    if (content->Empty()) {
        err << "tapvault: there is no save in " << a.dataDir
            << " (the folder holds no saved game); nothing was exported\n";
        return 1;
    }
    const std::string text = Dump(savedoc::ToJson(*content, SystemClock().Now().ToIso8601()));
    if (a.positional.empty()) {
        out << text;
        return out.good() ? 0 : 1;
    }
    const std::string& file = a.positional.front();
    if (Status written = WriteFileAtomically(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        !written) {
        err << "tapvault: cannot write " << file << ": " << written.error().message << "\n";
        return 1;
    }
    err << "Exported the save of " << a.dataDir << " to " << file << "\n";
    return 0;
}

// The document in a file: the JSON itself or a TV1: code.
Result<savedoc::SaveContent> ReadDocument(const std::string& file, const savedoc::Rules& rules) {
    Result<std::vector<uint8_t>> bytes = ReadWholeFile(file);
    if (!bytes) return MakeError("cannot read " + file + ": " + bytes.error().message, bytes.error().kind);
    std::string text(bytes->begin(), bytes->end());
    // A code is unpacked to JSON text first, so both forms go through the same Parse and the same
    // rules.
    if (savecode::LooksLikeCode(text)) {
        Result<std::string> unpacked = savecode::Decode(text, savedoc::kMaxDocumentBytes);
        if (!unpacked) return unpacked.error();
        text = std::move(*unpacked);
    }
    return savedoc::Parse(text, rules);
}

// Takes the folder lock that ReplaceSave expects its caller to hold; `lock` lives to the end of
// the function and so covers the whole swap. Locking also creates a missing folder, so a save can
// be imported where there was none.
int Replace(const SaveArgs& a, const savedoc::SaveContent& content, const std::string& what, std::ostream& out,
            std::ostream& err) {
    Result<FolderLock> lock = GameHost::LockDataFolder(a.dataDir);
    if (!lock) {
        err << "tapvault: " << what << " refused: " << lock.error().message << "\n";
        return 1;
    }
    // Stays empty when there was no save to keep or the current one could not be read; the
    // replacement still goes ahead.
    std::string keptAs;
    if (Status done = ReplaceSave(a.dataDir, content, true, &keptAs); !done) {
        err << "tapvault: " << what << " failed: " << done.error().message << "; nothing was changed\n";
        return 1;
    }
    out << "Replaced the save in " << a.dataDir << " (" << what << "): balance " << savedoc::Balance(content)
        << ", level " << savedoc::Level(content) << "\n";
    if (!keptAs.empty()) out << "The previous save is kept as " << keptAs << "\n";
    return 0;
}

// Rules and document are checked before Replace is called, so a refused file leaves the data
// folder alone: no lock, no backup.
int Import(const SaveArgs& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() != 1) {
        err << "tapvault: save import takes one FILE\n";
        return 2;
    }
    Result<savedoc::Rules> rules = Rules(a);
    if (!rules) {
        err << "tapvault: " << rules.error().message << "\n";
        return 1;
    }
    Result<savedoc::SaveContent> content = ReadDocument(a.positional.front(), *rules);
    if (!content) {
        err << "tapvault: import refused: " << content.error().message << "; nothing was changed\n";
        return 1;
    }
    return Replace(a, *content, "import of " + a.positional.front(), out, err);
}

// Missing rules do not stop the listing: times and paths are still printed, and the reason follows
// after the list.
int Backups(const SaveArgs& a, std::ostream& out, std::ostream& err) {
    Result<savedoc::Rules> rules = Rules(a);
    std::vector<backups::Entry> list = backups::List(a.dataDir);
    if (list.empty()) {
        out << "No backups in " << backups::Folder(a.dataDir) << "\n";
        return 0;
    }
    // Numbers are positions in the current list, not names stored with the backups, so a newer
    // backup shifts the older ones by one.
    int n = 1;
    for (const backups::Entry& e : list) {
        std::string when = e.when.ToIso8601();
        // Index 10 follows the ten characters of YYYY-MM-DD, where ISO 8601 puts its `T`.
        if (when.size() > 10) when[10] = ' ';
        out << n++ << "  " << when << "  ";
        if (!rules) {
            out << e.path << "\n";
            continue;
        }
        // Goes through the same check as Restore, so a backup shown as unusable is one that
        // Restore would refuse too.
        Result<savedoc::SaveContent> c = backups::Read(e, *rules);
        if (c)
            out << "balance " << savedoc::Balance(*c) << ", level " << savedoc::Level(*c);
        else
            out << "cannot be used (" << c.error().message << ")";
        out << "  " << e.path << "\n";
    }
    if (!rules) err << "tapvault: " << rules.error().message << " (the backups are listed unchecked)\n";
    return 0;
}

int Restore(const SaveArgs& a, std::ostream& out, std::ostream& err) {
    std::vector<backups::Entry> list = backups::List(a.dataDir);
    char* end = nullptr;
    // `end` is set when there is exactly one argument. `2x` leaves it on `x` and is refused; an
    // empty argument gives 0 and fails `n < 1`. A number too large for long is clamped to the
    // maximum and caught by the comparison with the list size.
    const long n = a.positional.size() == 1 ? std::strtol(a.positional[0].c_str(), &end, 10) : 0;
    if (a.positional.size() != 1 || !end || *end != '\0' || n < 1) {
        err << "tapvault: save restore takes the number of a backup (see tapvault save backups)\n";
        return 2;
    }
    if (size_t(n) > list.size()) {
        err << "tapvault: there is no backup number " << n << " (" << list.size() << " in "
            << backups::Folder(a.dataDir) << ")\n";
        return 1;
    }
    Result<savedoc::Rules> rules = Rules(a);
    if (!rules) {
        err << "tapvault: " << rules.error().message << "\n";
        return 1;
    }
    // Number 1 is list[0], the newest; the tests above keep the index in range.
    const backups::Entry entry = list[size_t(n - 1)];
    // Loaded into memory before Replace, which adds a backup of its own and then prunes the
    // folder.
    Result<savedoc::SaveContent> content = backups::Read(entry, *rules);
    if (!content) {
        err << "tapvault: the backup " << entry.path << " cannot be restored: " << content.error().message
            << "; nothing was changed\n";
        return 1;
    }
    return Replace(a, *content, "restore of " + entry.path, out, err);
}

}  // namespace

int RunSaveCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Result<SaveArgs> a = ParseSaveArgs(argc, argv);
    if (!a) {
        err << "tapvault: " << a.error().message << "\n" << SaveUsageText();
        return 2;
    }
    if (a->command == "export") return Export(*a, out, err);
    if (a->command == "import") return Import(*a, out, err);
    if (a->command == "inspect") {
        if (!a->positional.empty()) {
            err << "tapvault: save inspect takes no FILE\n";
            return 2;
        }
        // Asks for no rules, so it works without the assets folder.
        out << Dump(saveinspect::Folder(a->dataDir));
        return 0;
    }
    if (a->command == "backups") return Backups(*a, out, err);
    if (a->command == "restore") return Restore(*a, out, err);
    if (a->command == "help" || a->command == "--help") {
        out << SaveUsageText();
        return 0;
    }
    err << "tapvault: unknown save command " << a->command << "\n" << SaveUsageText();
    return 2;
}
