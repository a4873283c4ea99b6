/*
 * Builds a folder's shown name by adding only what its namesakes make necessary. Without a
 * namesake the plain name is returned, and with none on another known drive only a profile suffix
 * is added. Otherwise the drive number comes first, and the profile suffix follows only if a
 * namesake shares the drive. The result depends on the whole library, so adding or removing one
 * folder can change the name shown for another.
 */
#include "usecases/FolderDisplayName.h"

#include <algorithm>
#include <map>

#include "usecases/ScanCoverage.h"

namespace kel {
namespace {

// " (custom name)", " (words…)" or " (standard)" on `base`, telling `folder`
// apart from `others`. The profile's own name comes first: scanning a folder
// with a named profile promises an entry named after it.
std::string withProfileSuffix(const TrackedFolder& folder,
                              const std::vector<const TrackedFolder*>& others,
                              const std::string& base) {
    // A custom name that a namesake's profile also has tells nothing apart, so the profile's words
    // are tried next.
    if (auto custom = ScanCoverage::customProfileName(folder.profile)) {
        bool unique = std::none_of(others.begin(), others.end(), [&](const TrackedFolder* o) {
            return ScanCoverage::customProfileName(o->profile) == custom;
        });
        if (unique) return base + " (" + *custom + ")";
    }
    std::vector<std::string> words = ScanCoverage::profileWords(folder.profile);
    std::vector<std::vector<std::string>> otherWords;
    for (const TrackedFolder* o : others)
        otherWords.push_back(ScanCoverage::profileWords(o->profile));
    std::vector<std::string> distinguishing;
    for (const std::string& w : words) {
        // A word is left out only when all the others have it: words {a, b} beside {a} and {a, b}
        // keep b, because one namesake lacks it.
        bool common = std::all_of(otherWords.begin(), otherWords.end(), [&](const auto& ws) {
            return std::find(ws.begin(), ws.end(), w) != ws.end();
        });
        if (!common) distinguishing.push_back(w);
    }
    if (!distinguishing.empty()) {
        std::string joined;
        for (const std::string& w : distinguishing) joined += (joined.empty() ? "" : ", ") + w;
        return base + " (" + joined + ")";
    }
    return base + " (standard)";
}

}  // namespace

std::string folderDisplayName(const TrackedFolder& folder,
                              const std::vector<TrackedFolderSummary>& library) {
    std::vector<const TrackedFolder*> namesakes;
    for (const TrackedFolderSummary& s : library)
        if (s.folder.path == folder.path && s.folder.name == folder.name && s.id() != folder.id)
            namesakes.push_back(&s.folder);
    if (namesakes.empty()) return folder.name;

    // A namesake without a volume UUID doesn't count as being on another drive, and when this
    // folder has none itself, no namesake does.
    bool otherDrive = folder.volumeUUID &&
                      std::any_of(namesakes.begin(), namesakes.end(), [&](const TrackedFolder* n) {
                          return n->volumeUUID && n->volumeUUID != folder.volumeUUID;
                      });
    if (!otherDrive) return withProfileSuffix(folder, namesakes, folder.name);

    // Drives of this path, numbered by their first tracked folder; equal
    // first dates go by the UUID text ("" for the folders without one).
    std::map<std::string, TimePoint> firstDates;
    // Folders of this path count here whatever their name, so the numbering belongs to the path
    // and not to one group of namesakes.
    for (const TrackedFolderSummary& s : library) {
        if (s.folder.path != folder.path) continue;
        const std::string uuid = s.folder.volumeUUID.value_or("");
        auto [it, inserted] = firstDates.emplace(uuid, s.folder.created);
        if (!inserted && s.folder.created < it->second) it->second = s.folder.created;
    }
    std::vector<std::pair<TimePoint, std::string>> drives;
    for (const auto& [uuid, first] : firstDates) drives.emplace_back(first, uuid);
    std::sort(drives.begin(), drives.end());
    size_t number = 0;
    // The UUID can be dereferenced because otherDrive is true only when the folder has one.
    for (size_t i = 0; i < drives.size(); ++i)
        if (drives[i].second == *folder.volumeUUID) number = i + 1;
    std::string base = folder.name;
    // The first drive stays unmarked: with drives first tracked in the order A, B, a folder on B
    // gets "(drive 2)" and its namesake on A keeps the bare name.
    if (number > 1) base += " (drive " + std::to_string(number) + ")";

    std::vector<const TrackedFolder*> sameDrive;
    for (const TrackedFolder* n : namesakes)
        if (n->volumeUUID == folder.volumeUUID) sameDrive.push_back(n);
    if (sameDrive.empty()) return base;
    return withProfileSuffix(folder, sameDrive, base);
}

}  // namespace kel
