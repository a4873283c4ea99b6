/*
 * Turns the host's folders and lists into items with text ids, and such ids back into lists.
 * allItems makes the items, the search functions filter a given vector and keep its order, and
 * resolveListID parses an id and asks the host what it stands for now. The letter carries the
 * kind, so folder 7 and list 7 become "f7" and "l7" and don't clash.
 */
#include "usecases/LibraryItem.h"

#include <algorithm>
#include <charconv>

#include "model/TextMatching.h"
#include "usecases/ActionHost.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

// The number after the letter: decimal digits only, fitting int64.
std::optional<int64_t> numberAfter(char letter, std::string_view id) {
    if (id.size() < 2 || id.front() != letter) return std::nullopt;
    const std::string_view digits = id.substr(1);
    // std::from_chars accepts a leading minus sign, so the characters are checked first and "f-1"
    // ends here.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for int64 gives an error here and names nothing. Leading zeros pass, so
    // "f007" names the same folder as "f7".
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

LibraryItem folderItem(const ActionHost& host, const TrackedFolderSummary& summary,
                       const std::function<std::string(int64_t)>& bytes) {
    const int64_t scans = summary.snapshotCount;
    std::string detail = "Folder, " + std::to_string(scans) + " " + (scans == 1 ? "scan" : "scans");
    // Calling an empty std::function throws, so `bytes` is tested first and the host's own format
    // used in its place.
    if (summary.latestFinished)
        detail += ", " + (bytes ? bytes(summary.latestFinished->totalBytes)
                                : host.byteCountText(summary.latestFinished->totalBytes));
    return {"f" + std::to_string(summary.id().rawValue), host.folderDisplayName(summary.folder),
            detail};
}

}  // namespace

Json LibraryItem::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["detail"] = detail;
    return json;
}

std::optional<TrackedFolderID> trackedFolderOfItem(std::string_view id) {
    if (std::optional<int64_t> number = numberAfter('f', id)) return TrackedFolderID(*number);
    return std::nullopt;
}

std::optional<ListID> listOfItem(std::string_view id) {
    if (std::optional<int64_t> number = numberAfter('l', id)) return ListID(*number);
    return std::nullopt;
}

std::vector<LibraryItem> allItems(const ActionHost& host,
                                  const std::function<std::string(int64_t)>& bytes,
                                  const std::function<std::string(int64_t)>& count) {
    // The folders in the order they were first tracked: by id (the host
    // keeps them newest scan first).
    std::vector<const TrackedFolderSummary*> folders;
    // Only pointers are sorted, which copies no summary and leaves the host's order alone. The
    // host's folders must stay in place until the items are built.
    for (const TrackedFolderSummary& folder : host.folders()) folders.push_back(&folder);
    std::sort(folders.begin(), folders.end(),
              [](const auto* a, const auto* b) { return a->id().rawValue < b->id().rawValue; });
    std::vector<LibraryItem> items;
    for (const TrackedFolderSummary* folder : folders)
        items.push_back(folderItem(host, *folder, bytes));
    for (const KelvaneInfo& list : host.lists()) {
        // A saved list with a tracked folder is left out, as the folder's own item stands for it.
        if (!list.isSaved || list.trackedFolderID) continue;
        items.push_back({"l" + std::to_string(list.id.rawValue), list.name,
                         "Saved list, " +
                             (count ? count(list.rowCount) : host.countText(list.rowCount)) +
                             " items"});
    }
    return items;
}

std::vector<LibraryItem> itemsMatching(const std::vector<LibraryItem>& items,
                                       std::string_view text) {
    const TextNeedle needle(text, false);
    std::vector<LibraryItem> found;
    for (const LibraryItem& item : items)
        if (needle.foundIn(item.name, TextNeedle::Anchor::anywhere)) found.push_back(item);
    return found;
}

std::vector<LibraryItem> itemsNamed(const std::vector<LibraryItem>& items, std::string_view text) {
    std::vector<LibraryItem> found;
    for (const LibraryItem& item : items)
        if (compareTexts(item.name, text, false) == 0) found.push_back(item);
    return found;
}

std::vector<LibraryItem> itemsAtPath(const ActionHost& host, const std::vector<LibraryItem>& items,
                                     const FilePath& path) {
    auto plain = [](const FilePath& p) {
        // A standardized path ends in no slash ("/" alone excepted).
        return p.standardized().bytes();
    };
    const std::string wanted = plain(path);
    std::vector<LibraryItem> found;
    for (const LibraryItem& item : items) {
        // A saved list's id parses to no folder and is skipped. An item holds no path, so the path
        // comes from the host's summaries; an item whose folder the host no longer has matches
        // nothing.
        const std::optional<TrackedFolderID> folder = trackedFolderOfItem(item.id);
        if (!folder) continue;
        for (const TrackedFolderSummary& summary : host.folders())
            if (summary.id() == *folder && plain(summary.folder.path) == wanted)
                found.push_back(item);
    }
    return found;
}

ListID resolveListID(const ActionHost& host, std::string_view id) {
    // The first finished scan in the host's order wins, so "newest" rests on folderScans giving
    // the newest first. A folder without a finished scan falls through: its "f" is no list id
    // either, and the call throws.
    if (std::optional<TrackedFolderID> folder = trackedFolderOfItem(id))
        for (const KelvaneInfo& scan : host.folderScans(*folder))
            if (scan.state == KelvaneInfo::State::finished) return scan.id;
    // The host is asked for the list, so a well-formed id of a list it doesn't hold throws just as
    // a malformed one does.
    if (std::optional<ListID> list = listOfItem(id))
        if (host.listInfo(*list)) return *list;
    throw AutomationError::notFound();
}

}  // namespace kel
