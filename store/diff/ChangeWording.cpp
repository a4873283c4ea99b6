/*
 * Turns the type of a change and its detail bits into display text at three levels of detail. Each
 * function switches on the type first and consults the bits only where one type has several
 * wordings; the remaining types fall through to their plain title. The functions share no state,
 * so a new wording for a type has to be considered in each of them.
 */
#include "store/diff/ChangeWording.h"

#include "model/Text.h"

namespace kel {

std::string changeBadge(const ChangeEntry& entry) {
    switch (entry.change) {
        case ChangeType::modified:
            return entry.detail.contains(ChangeDetail::touchedOnly) ? "Touched" : "Modified";
        case ChangeType::moved:
            return entry.detail.contains(ChangeDetail::folderChanged) ? "Moved" : "Renamed";
        default:
            return std::string(title(entry.change));
    }
}

std::string changeListLabel(const ChangeEntry& entry) {
    switch (entry.change) {
        case ChangeType::modified:
            // Tested before the content bit, so it wins if both are set; with neither, the plain
            // word remains.
            if (entry.detail.contains(ChangeDetail::touchedOnly)) return "Modified, touched only";
            if (entry.detail.contains(ChangeDetail::content)) return "Modified, content changed";
            return "Modified";
        case ChangeType::moved: {
            // A previous path "a/b/old.txt" gives "Moved from a/b/old.txt" when the folder
            // changed, else "Renamed from old.txt". An absent one leaves nothing after "from".
            const std::string_view previous = entry.previousPath().value_or(std::string_view());
            if (entry.detail.contains(ChangeDetail::folderChanged))
                return "Moved from " + lossyUtf8(previous);
            return "Renamed from " + lossyUtf8(nameOfPath(previous));
        }
        // DiffEngine sets just one of the two reasons, the unreadable folder taking precedence
        // over the stopped scan.
        case ChangeType::unknown:
            return entry.detail.contains(ChangeDetail::scanStopped) ? "Unknown, scan stopped"
                                                                    : "Unknown, folder unreadable";
        default:
            return std::string(title(entry.change));
    }
}

std::string changeExportText(const ChangeEntry& entry) {
    switch (entry.change) {
        case ChangeType::modified:
            if (entry.detail.contains(ChangeDetail::touchedOnly)) return "Modified (date only)";
            if (entry.detail.contains(ChangeDetail::content)) return "Modified (content)";
            return "Modified";
        case ChangeType::moved:
            return entry.detail.contains(ChangeDetail::folderChanged) ? "Moved" : "Renamed";
        default:
            return std::string(title(entry.change));
    }
}

}  // namespace kel
