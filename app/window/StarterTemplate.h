// The welcome screen's four starter templates ("Start with"): each scans
// with a built-in preset and then opens what its job needs: a layout, the
// plain list, the new list's duplicates once its scan ends, or the tree
// sorted by size, largest first (a scan that also lists folders with their
// sizes).
//
// Threading: main thread. The model outlives the panel and the follow-up
// (both hold it by QPointer and do nothing once it is gone).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"

namespace kel {

struct StarterTemplate {
    enum class Next : uint8_t { list, layout, duplicates, largestFolders };

    std::string id;
    std::string title;
    std::string subtitle;
    std::string symbol;
    Uuid profileID;
    Next next = Next::list;
    // The layout of Next::layout.
    ListViewModel::Layout layout = ListViewModel::Layout::list;

    bool operator==(const StarterTemplate&) const = default;
};

// "photos", "videos", "duplicates", "space", in this order; built once.
const std::vector<StarterTemplate>& starterTemplates();

// The folder panel of a template: folders only, several, "Scan", and
// "Choose a folder for " + the title in lower case + ".".
OpenPanel starterTemplatePanel(const StarterTemplate& starter);

// The template's preset (the usual one when it was deleted) as the scan's
// profile: for the largest folders a copy that lists folders and sizes them.
ScanProfile starterTemplateProfile(const StarterTemplate& starter, const ScanPreset& preset);

// Runs a template: without paths it first asks with the panel (a cancel
// ends it); then starts the scan and, only when a scan started in this call,
// acts on the template's next step for that scan's list.
void runStarterTemplate(const StarterTemplate& starter, std::vector<FilePath> paths, AppModel& app,
                        Prompts& prompts);

// The step after the start, for the scan that fills `list` (called by
// runStarterTemplate; tests call it directly).
void followStarterTemplate(const StarterTemplate& starter, ListID list, AppModel& app);

}  // namespace kel
