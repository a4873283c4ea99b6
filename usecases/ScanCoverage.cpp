/*
 * Turns a scan profile into short English texts: sentences about what a scan leaves out, and terse
 * words that tell profiles apart. Both list builders test the profile's fields one by one in a
 * fixed order, which is also the order of the result. They share kindWord, so a word changed there
 * shows up in both.
 */
#include "usecases/ScanCoverage.h"

#include "model/Text.h"

namespace kel::ScanCoverage {

std::string_view kindWord(KindFilter filter) {
    switch (filter) {
        case KindFilter::any:
            return "any kind";
        case KindFilter::image:
            return "images";
        case KindFilter::video:
            return "videos";
        case KindFilter::audio:
            return "audio files";
        case KindFilter::text:
            return "text files";
        case KindFilter::application:
            return "applications";
        case KindFilter::pdf:
            return "PDF files";
        case KindFilter::folder:
            return "folders";
    }
    // Reached only by a value that is none of the cases. With no default label, a compiler that
    // checks enum switches can point out a new filter that has no word yet.
    return "";
}

std::vector<Item> items(const ScanProfile& profile) {
    std::vector<Item> lines;
    if (profile.kindFilter != KindFilter::any)
        lines.push_back({"line.3.horizontal.decrease",
                         "Only " + std::string(kindWord(profile.kindFilter)) + " are listed."});
    if (!profile.includeSubfolders)
        lines.push_back({"folder", "Only the top level is listed, not what subfolders hold."});
    // A folders-only filter already says that only folders are listed, so this sentence would
    // contradict it.
    if (profile.kindFilter != KindFilter::folder && !profile.includeFolders)
        lines.push_back(
            {"folder.badge.minus", "Folders aren\u2019t rows, only the files in them."});
    if (!profile.includeHidden)
        lines.push_back(
            {"eye.slash", "Hidden files (names starting with a dot, system files) are left out."});
    if (!profile.scanPackages)
        lines.push_back(
            {"shippingbox",
             "Bundle folders (such as .app or .photoslibrary, which another system shows "
             "as one file) are one row each; what they hold isn\u2019t listed or "
             "added to the total."});
    return lines;
}

std::vector<std::string> profileWords(const ScanProfile& profile) {
    std::vector<std::string> words;
    if (profile.kindFilter != KindFilter::any)
        words.push_back(std::string(kindWord(profile.kindFilter)) + " only");
    if (!profile.includeSubfolders) words.push_back("top level only");
    // Packages and hidden files give a word here when they are on, but a line in items when they
    // are off. The "Full audit" profile gives two words here and no line there.
    if (profile.scanPackages) words.push_back("bundle folders included");
    if (profile.includeHidden) words.push_back("hidden files");
    if (profile.quickScan) words.push_back("quick scan");
    return words;
}

std::optional<std::string> customProfileName(const ScanProfile& profile) {
    std::string name(trimmedSpacesAndTabs(profile.name));
    // Compared after trimming and with case: " Default " counts as no custom name, "default" is
    // one.
    if (name.empty() || name == "Default") return std::nullopt;
    return name;
}

}  // namespace kel::ScanCoverage
