/*
 * Moves a whole save out to the clipboard as a code and back in from the clipboard or a dropped
 * file. Both ways in meet in Offer(), which unpacks and checks the text, parks the result in
 * pending_ and asks the player. Only ConfirmImport() replaces anything: it commits and backs up
 * the current game, applies the parked save, then reloads the main scene. Each step that fails
 * there shows a toast and returns before the reload, so the running game carries on.
 */
#include "game/core/SaveTransfer.h"

#include "engine/UI.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Names.h"
#include "game/core/Statistics.h"
#include "game/idle/IdleManager.h"
#include "services/AtomicFile.h"
#include "services/Clock.h"
#include "services/Log.h"
#include "services/OsServices.h"
#include "services/SaveBackups.h"
#include "services/SaveCode.h"
#include "services/SaveCommit.h"
#include "services/SettingsStore.h"

namespace {
// A dropped file larger than this is no save.
constexpr size_t kMaxDroppedBytes = savedoc::kMaxDocumentBytes;
}  // namespace

void SaveTransfer::Toast(const std::string& message) {
    if (IOsServices* os = world().platform().os) os->ShowToast(message);
}

void SaveTransfer::Update(float) {
    IOsServices* os = world().platform().os;
    if (!os) return;
    // Takes every file waiting in this frame. If several are good, the last one offered is the one
    // left pending.
    while (std::optional<std::string> path = os->TakeDroppedFile()) {
        Result<std::vector<uint8_t>> bytes = ReadWholeFile(*path);
        if (!bytes || bytes->size() > kMaxDroppedBytes) {
            Toast("The dropped file cannot be read as a save.");
            continue;
        }
        Offer(std::string(bytes->begin(), bytes->end()), *path);
    }
}

void SaveTransfer::ExportSave() {
    Platform& p = world().platform();
    IOsServices* os = p.os;
    // The code holds the game as it is on screen: it is saved and committed first.
    if (GameManager* gm = GameManager::Controller()) {
        // Both saves only fill the store; the commit below puts them on disk, where ReadCommitted
        // looks. A failed commit is just a warning, and the export then goes by what the disk
        // holds.
        gm->SaveAllVars();
        if (auto* stats = gm->GetComponent<Statistics>()) stats->SaveNow();
    }
    if (p.saves)
        if (Status done = p.saves->Commit(); !done)
            Log::Warning("Cannot save before the export: " + done.error().message);
    Result<savedoc::SaveContent> content = savedoc::ReadCommitted(p.dataDir);
    if (!content) {
        Log::Error("Cannot export the save: " + content.error().message);
        Toast("The save cannot be exported: " + content.error().message);
        return;
    }
    const std::string now = p.clock ? p.clock->Now().ToIso8601() : SystemClock().Now().ToIso8601();
    const std::string code = savecode::Encode(savedoc::ToJson(*content, now).dump());
    if (!os || !os->SetClipboardText(code)) {
        Toast("There is no clipboard to put the save code on.");
        return;
    }
    Log::Info("Save code copied to the clipboard (" + std::to_string(code.size()) + " characters)");
    Toast("Save code copied to the clipboard.");
}

void SaveTransfer::ImportSave() {
    IOsServices* os = world().platform().os;
    std::optional<std::string> text = os ? os->GetClipboardText() : std::nullopt;
    // A clipboard with nothing but white space counts as empty.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) {
        Toast("Copy a save code first (it starts with TV1:), or drop a save file on the window.");
        return;
    }
    Offer(*text, "the clipboard");
}

// Accepts a packed code or the plain document. The size limit is handed to the decoder as well, so
// a short code cannot unpack into an oversized document.
void SaveTransfer::Offer(const std::string& text, const std::string& from) {
    Platform& p = world().platform();
    std::string document = text;
    if (savecode::LooksLikeCode(text)) {
        Result<std::string> unpacked = savecode::Decode(text, savedoc::kMaxDocumentBytes);
        if (!unpacked) {
            Toast("No save imported: " + unpacked.error().message + ".");
            return;
        }
        document = std::move(*unpacked);
    }
    // If the rules cannot be loaded, their error becomes the content's error, so one check below
    // covers both failures.
    Result<savedoc::Rules> rules = savedoc::RulesFromAssets(p.assetsDir);
    Result<savedoc::SaveContent> content =
        rules ? savedoc::Parse(document, *rules) : Result<savedoc::SaveContent>(rules.error());
    if (!content) {
        Log::Warning("A save from " + from + " was refused: " + content.error().message);
        Toast("No save imported: " + content.error().message + ".");
        return;
    }
    // Replaces any earlier offer still waiting for an answer.
    pending_ = std::move(*content);
    if (ConfirmText)
        ConfirmText->text = "Replace your save with this one?\nBalance " +
                            GameManager::MakeCommaStellen(savedoc::Balance(*pending_)) + ", level " +
                            std::to_string(savedoc::Level(*pending_));
    if (ConfirmMenu) ConfirmMenu->SetActive(true);
}

void SaveTransfer::ConfirmImport(bool yes) {
    if (ConfirmMenu) ConfirmMenu->SetActive(false);
    if (!yes || !pending_) {
        pending_.reset();
        return;
    }
    savedoc::SaveContent content = std::move(*pending_);
    // A moved-from optional still holds a value; without this reset a second confirmation would go
    // on with the emptied content.
    pending_.reset();
    // This machine's choices stay this machine's.
    content.tables.erase("device");
    Platform& p = world().platform();
    if (!p.saves || !p.settings) return;
    // The running game is saved and committed first, so the backup below holds the current state
    // and not that of the last timed save.
    if (GameManager* gm = GameManager::Controller()) gm->SaveAllVars();
    if (Status saved = p.saves->Commit(); !saved) {
        Toast("No save imported: the current save cannot be written (" + saved.error().message + ").");
        return;
    }
    const DateTime now = p.clock ? p.clock->Now() : SystemClock().Now();
    Result<savedoc::SaveContent> current = savedoc::ReadCommitted(p.dataDir);
    if (current) {
        // Must succeed before Apply touches anything: a backup that cannot be written ends the
        // import.
        if (Result<std::string> kept =
                backups::Write(p.dataDir, savedoc::ToJson(*current, now.ToIso8601()).dump(1) + "\n", now);
            !kept) {
            Toast("No save imported: the current save cannot be kept as a backup (" + kept.error().message + ").");
            return;
        }
    }
    // Copied before Apply, which is handed the live store and may have changed it by the time it
    // fails.
    const std::map<std::string, SettingsStore::Value> before = p.settings->All();
    if (Status done = savedoc::Apply(content, *p.settings, *p.saves); !done) {
        // The store's values in memory are put back as they were (they are on disk still).
        p.settings->DeleteAll();
        // Each value goes back through the setter of its own type, so an integer row does not
        // return as text; what is neither text nor integer is a float.
        for (const auto& [key, value] : before) {
            if (auto* s = std::get_if<std::string>(&value))
                p.settings->SetString(key, *s);
            else if (auto* i = std::get_if<int32_t>(&value))
                p.settings->SetInt(key, *i);
            else
                p.settings->SetFloat(key, std::get<float>(value));
        }
        // The values just put back match the disk, so they need no writing.
        p.settings->DiscardPending();
        Toast("No save imported: " + done.error().message + ". Your save is unchanged.");
        return;
    }
    // The imported statistics are on disk now; the store in memory follows them.
    if (auto it = content.tables.find(Statistics::kTable); it != content.tables.end() && p.statistics)
        Statistics::ReplaceWith(*p.statistics, it->second);
    Log::Info("Imported a save: balance " + savedoc::Balance(content) + ", level " +
              std::to_string(savedoc::Level(content)));
    // The game starts over from the imported save, as after a prestige.
    GameManager::CoinsInQ = 0;
    // CoinsInQ is a memory-only row that loading would not replace, hence the zero above. The
    // catalogue and the mini games are refreshed here, before the scene loads.
    if (GameManager::seams.rebuildCatalogue) GameManager::seams.rebuildCatalogue();
    if (IdleManager* idle = IdleManager::Find()) idle->LoadMiniGames();
    // Must come before the load: until the scene has read the store, memory still holds the old
    // game, and SaveWhilePlaying() holds off so as not to write it over the import.
    GameManager::KeepStoreAsIsAtNextLoad();
    world().LoadScene(scene::GamePlay);
    Toast("Save imported: balance " + GameManager::MakeCommaStellen(savedoc::Balance(content)) + ", level " +
          std::to_string(savedoc::Level(content)) + ".");
}
