/*
 * Holds the release notes and decides when they are due. Lookups reduce both the asked version and
 * each release's version with majorMinor() and compare the resulting texts. release() always finds
 * something to show while there are releases, whereas shouldShowWhatsNew() insists on an exact
 * match and keeps its memory in the preferences.
 */
#include "app/shell/WhatsNew.h"

#include <algorithm>

#ifndef KELVANE_VERSION
#error "KELVANE_VERSION must name the project's version"
#endif

namespace kel::WhatsNew {

const std::vector<Release>& releases() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The order matters: release() falls back to the first entry.
    static const std::vector<Release> all = {Release{
        "4.0",
        "Meet the new Kelvane",
        "Rebuilt from the ground up: much faster, with a history for every folder, insights, "
        "duplicates, checksums and automation.",
        {
            {"preferences-desktop-theme", "A fresh, native design",
             "A sidebar for your folders and lists, List, Tree, Grouped and Gallery layouts, an "
             "inspector for the selected file, and full light and dark mode.",
             "New"},
            {"system-run", "Much faster, even with huge folders",
             "100,000 files are listed in under a minute, where version 3 took over 15. Lists of "
             "hundreds of thousands of files sort and filter in a moment, and you can keep "
             "working while a scan runs.",
             ""},
            {"document-open-recent", "A history for every folder",
             "Scan a folder again and Kelvane keeps both scans, then shows what was added, "
             "removed, changed or moved. External drives too: their scans stay in your library "
             "while they're unplugged.",
             ""},
            {"view-statistics", "Insights",
             "See what takes up the space: kinds, a folder map, files by year, what nobody has "
             "opened in years, and suggestions to free space. Click any bar to see its files.",
             ""},
            {"edit-copy", "Duplicates",
             "Find files with the same contents and compare the copies side by side.", "New"},
            {"security-high", "Verify Files",
             "Check that files are exactly as they were, against a scan with checksums or a "
             ".sha256 or .md5 file, and find any that changed or went bad.",
             ""},
            {"appointment-new", "Command line and schedules",
             "Scan and export from the command line, or scan a folder every day, week or month "
             "and save a report each time.",
             ""},
            {"x-office-spreadsheet", "Better Excel files",
             "A new Excel writer with thumbnails, frozen headers, filters, and real numbers and "
             "dates.",
             ""},
            {"edit-undo", "Coming from version 3?",
             "Your scans now live in the sidebar instead of being cleared. Excel files are .xlsx "
             "(the old .xls format is gone). Check boxes are a column you turn on by "
             "right-clicking the column headers (Check Column); Remove Checked from List and Move "
             "Checked to Trash are in the Edit menu. Column sets can be for one list or for all.",
             ""},
            {"channel-secure", "Still private",
             "Everything stays on your computer. There's no account, and no data is collected.",
             ""},
        }}};
    return all;
}

std::string currentVersion() {
    return KELVANE_VERSION;
}

std::string majorMinor(const std::string& version) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "4..1" the first round takes "4", the second finds a dot right at start and takes
    // nothing, and the third takes "1". With no dot left, dot becomes the size, so start ends one
    // past it and the loop stops.
    while (start <= version.size() && pieces.size() < 2) {
        size_t dot = version.find('.', start);
        if (dot == std::string::npos) dot = version.size();
        if (dot > start) pieces.push_back(version.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.empty()) return {};
    // A single piece is not padded: "4" stays "4" and so doesn't match the release "4.0".
    return pieces.size() == 1 ? pieces[0] : pieces[0] + "." + pieces[1];
}

std::optional<Release> release(const std::string& version) {
    const std::vector<Release>& all = releases();
    if (all.empty()) return std::nullopt;
    const std::string key = majorMinor(version);
    for (const Release& r : all)
        if (majorMinor(r.version) == key) return r;
    // A version without notes, such as "5.1", gets the first release's notes instead of none.
    return all.front();
}

bool shouldShowWhatsNew(Preferences& preferences, const std::string& version) {
    const std::string key = majorMinor(version);
    if (key.empty()) return false;
    const std::vector<Release>& all = releases();
    // This comes before the preference is touched, so a version without notes leaves the stored
    // key as it was.
    if (std::none_of(all.begin(), all.end(),
                     [&](const Release& r) { return majorMinor(r.version) == key; }))
        return false;
    // After 4.0.0 has stored "4.0", version 4.0.1 gives the same key and the window stays closed.
    if (preferences.string(kShownVersionKey) == key) return false;
    // Asking is what marks the release as shown: a second call with the same version answers
    // false. Call this once per launch, and open the window when it answers true.
    preferences.set(kShownVersionKey, PreferenceValue(key));
    return true;
}

}  // namespace kel::WhatsNew
