// The one seam through which the window asks the user anything: alerts
// (with up to three buttons and an optional name field), confirmations and
// the open panel. It grows the column header menu's prompts, so one object
// answers both. The widgets show each as a window-modal dialog opened
// without a nested event loop; tests answer from a script.
//
// Threading: main thread; each completion runs there at most once (never
// for a prompt that is abandoned with its window) and may run before the
// call returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/list/ColumnPrompts.h"
#include "app/values/NameRules.h"
#include "model/FilePath.h"

namespace kel {

using Alert = ColumnAlert;
using AlertAnswer = ColumnAlertAnswer;

// A yes-or-no question; `confirmButton` answers true, "Cancel" false.
struct Confirmation {
    std::string message;
    std::string informativeText;
    std::string confirmButton;
    // Shown with the warning look and the confirm button not default.
    bool destructive = false;

    bool operator==(const Confirmation&) const = default;
};

// The open panel: folders, files or both, one or several.
struct OpenPanel {
    std::string message;
    // The confirm button.
    std::string prompt = "Open";
    bool chooseFolders = true;
    bool chooseFiles = true;
    bool multiple = true;
    // Where it opens; the panel's own choice when none.
    std::optional<FilePath> directory;

    bool operator==(const OpenPanel&) const = default;
};

// The name sheet: a title, one field (its label `prompt`, starting with
// `initial`) and the confirming button `action`, disabled while the name is
// blank (isBlankName). Answers the name exactly as typed, or nothing.
struct NameRequest {
    std::string title;
    std::string prompt = "Name";
    std::string initial;
    std::string action;

    bool operator==(const NameRequest&) const = default;
};

// The panel's answer: the chosen items as their exact bytes, in the
// panel's order; none when it was cancelled.
using OpenPanelAnswer = std::optional<std::vector<FilePath>>;

// The save panel: a title, the name proposed, the one extension its filter
// allows (none: any file) and the confirm button. Folders can be created.
struct SavePanel {
    std::string title;
    std::string suggestedName;
    std::string extension;  // without the dot
    std::string prompt = "Save";
    bool operator==(const SavePanel&) const = default;
};
// The chosen file as its exact bytes; none when the panel was cancelled.
using SavePanelAnswer = std::optional<FilePath>;

class Prompts : public ColumnPrompts {
  public:
    // ask() (ColumnPrompts) is the alert.
    void alert(const Alert& alert, std::function<void(AlertAnswer)> done) {
        ask(alert, std::move(done));
    }
    virtual void confirm(const Confirmation& question, std::function<void(bool)> done) = 0;
    virtual void chooseItems(const OpenPanel& panel, std::function<void(OpenPanelAnswer)> done) = 0;
    // By default an alert with the name field whose first button is
    // `action`; a blank answer counts as a cancel, as the sheet never
    // confirms one.
    virtual void askName(const NameRequest& request,
                         std::function<void(std::optional<std::string>)> done);
    // Prompts that have no save panel answer as if it was cancelled.
    virtual void chooseSaveLocation(const SavePanel& panel,
                                    std::function<void(SavePanelAnswer)> done) {
        done(std::nullopt);
    }
};

}  // namespace kel
