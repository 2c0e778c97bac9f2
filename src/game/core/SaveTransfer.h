#pragma once
// Moving a save between machines from inside the game. "Export save" puts the whole save
// on the clipboard as a TV1: code; "Import save" reads a code (or the document itself)
// from the clipboard, and a save file dropped on the window is read the same way. An
// import is checked whole, then confirmed by the player in a dialog that names the
// balance and the level it brings; the current save is kept as a backup first, and the
// game starts over from the imported one. Lives on the controller.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "services/SaveDocument.h"

class Label;

class SaveTransfer : public Component {
public:
    Ref<GameObject> ConfirmMenu;
    Ref<Label> ConfirmText;

    void Update(float dt) override;

    void ExportSave();
    void ImportSave();
    void ConfirmImport(bool yes);

    /// Checks `text` (a code or a document) and, when sound, asks the player to confirm.
    void Offer(const std::string& text, const std::string& from);
    bool Offered() const { return pending_.has_value(); }

private:
    void Toast(const std::string& message);
    std::optional<savedoc::SaveContent> pending_;
};
