/*
 * Takes the user from a scan profile to a running scan. A profile picked in the menu leads to a
 * file panel, the panel's answer is checked for vanished paths, and only then does the app start
 * scanning. The menu carries profile ids instead of whole profiles, so each is looked up again
 * when chosen. The texts for the list layouts are separate from that path.
 */
#include "app/window/ChooseFoldersToScan.h"

#include <sys/stat.h>

#include <cerrno>

namespace kel {

OpenPanel scanPanel(const std::optional<ScanPreset>& preset) {
    OpenPanel panel;
    panel.prompt = "Scan";
    panel.chooseFolders = true;
    panel.chooseFiles = true;
    panel.multiple = true;
    if (preset)
        panel.message = "Choose folders or files to list with the \u201c" + preset->name +
                        "\u201d profile. A folder already in your library that was scanned with "
                        "other settings gets a second entry, named after the profile.";
    else
        panel.message = "Choose folders or files to list.";
    return panel;
}

void startScanOfChosen(AppModel& app, std::vector<FilePath> roots,
                       const std::optional<ScanPreset>& preset) {
    for (const FilePath& root : roots) {
        struct stat info;
        // lstat() doesn't follow links, so a link whose target is gone still counts as existing.
        // Other failures, such as a denied permission, are let through to the scan.
        if (::lstat(root.c_str(), &info) != 0 && errno == ENOENT) {
            app.presentError(AppModel::kScanCouldNotStart,
                             "\u201c" + root.text() + "\u201d no longer exists.");
            // One vanished path calls off the whole choice. All paths are checked before the first
            // scan starts, so nothing is left half done.
            return;
        }
    }
    if (preset)
        app.startScan(std::move(roots), preset->scan, std::nullopt, preset->columnSet);
    else
        app.startScan(std::move(roots));
}

void chooseFoldersToScan(AppModel& app, Prompts& prompts, std::optional<ScanPreset> preset) {
    QPointer<AppModel> weak(&app);
    prompts.chooseItems(scanPanel(preset), [weak, preset](OpenPanelAnswer answer) {
        // The panel answers later, when the app model may be gone. An empty answer starts nothing.
        if (!weak || !answer) return;
        startScanOfChosen(*weak, std::move(*answer), preset);
    });
}

std::vector<ScanProfileMenuItem> scanProfileMenuItems(const ProfileStore& profiles,
                                                      const std::string& plainAction) {
    std::vector<ScanProfileMenuItem> items;
    ScanProfileMenuItem header;
    header.kind = ScanProfileMenuItem::Kind::header;
    header.enabled = false;
    // Without any profiles the header keeps an empty title and the selected one is never asked
    // for.
    if (!profiles.presets().empty())
        header.title = "Scan with (" + plainAction + " uses \u201c" +
                       profiles.selectedPreset().name + "\u201d)";
    items.push_back(header);
    for (const ScanPreset& preset : profiles.presets()) {
        ScanProfileMenuItem item;
        item.kind = ScanProfileMenuItem::Kind::preset;
        item.title = preset.name;
        if (preset.id == profiles.selectedID()) item.title += " (usual)";
        item.symbol = preset.symbol;
        item.presetID = preset.id;
        items.push_back(item);
    }
    items.push_back({ScanProfileMenuItem::Kind::separator, {}, {}, std::nullopt, true});
    items.push_back(
        {ScanProfileMenuItem::Kind::editProfiles, "Edit Profiles\u2026", {}, std::nullopt, true});
    return items;
}

void openProfileSettings(Preferences& preferences, const std::function<void()>& openSettings) {
    // Stored before the window is opened, so that the settings can find the tab to show.
    preferences.set("SettingsTab", PreferenceValue("profiles"));
    if (openSettings) openSettings();
}

void runScanProfileMenuItem(const ScanProfileMenuItem& item, AppModel& app, Prompts& prompts,
                            const std::function<void()>& openSettings) {
    switch (item.kind) {
        case ScanProfileMenuItem::Kind::preset:
            // Looks the profile up by id at this moment: one deleted since the menu was built does
            // nothing, and an edited one is used as it is now.
            if (item.presetID)
                if (std::optional<ScanPreset> preset = app.profiles().preset(*item.presetID))
                    chooseFoldersToScan(app, prompts, std::move(*preset));
            return;
        case ScanProfileMenuItem::Kind::editProfiles:
            openProfileSettings(app.preferences(), openSettings);
            return;
        case ScanProfileMenuItem::Kind::header:
        case ScanProfileMenuItem::Kind::separator:
            return;
    }
}

std::string layoutHelpText(ListViewModel::Layout layout) {
    switch (layout) {
        case ListViewModel::Layout::list:
            return "every file in one table";
        case ListViewModel::Layout::tree:
            return "files inside their folders, with folder totals";
        case ListViewModel::Layout::grouped:
            return "files grouped by folder, kind, year, extension or duplicate set";
        case ListViewModel::Layout::gallery:
            return "thumbnails of photos and videos";
        case ListViewModel::Layout::insights:
            return "totals, charts and suggestions for the files shown";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new layout lacks its text.
    return {};
}

std::string layoutTitle(ListViewModel::Layout layout) {
    switch (layout) {
        case ListViewModel::Layout::list:
            return "List";
        case ListViewModel::Layout::tree:
            return "Tree";
        case ListViewModel::Layout::grouped:
            return "Grouped";
        case ListViewModel::Layout::gallery:
            return "Gallery";
        case ListViewModel::Layout::insights:
            return "Insights";
    }
    return {};
}

}  // namespace kel
