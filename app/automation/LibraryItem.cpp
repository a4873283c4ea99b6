/*
 * Presents the library to automation as a flat list of items and turns an item's id back into
 * something to open. An id is a letter and a number, "f" for a tracked folder and "l" for a saved
 * list; allItems() writes these ids, and trackedFolderOfItem() and listOfItem() read them. The
 * search functions filter a list the caller already has, keeping its order, so a typical path is
 * allItems(), one of the filters, then resolveListID() on the chosen id. readyModel() gives a
 * future to wait on before the model is read.
 */
#include "app/automation/LibraryItem.h"

#include <QPointer>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "model/TextMatching.h"
#include "usecases/ActionFutures.h"
#include "usecases/AutomationError.h"

namespace kel {
namespace {

// The number after the letter: decimal digits only, fitting int64.
std::optional<int64_t> numberAfter(char letter, std::string_view id) {
    // At least one digit has to follow the letter, so "f" alone is no id.
    if (id.size() < 2 || id.front() != letter) return std::nullopt;
    const std::string_view digits = id.substr(1);
    // from_chars would accept a leading minus sign, so "f-1" has to be turned away here.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number beyond int64 reports an error and counts as no id; "f12" gives 12.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Builds an entry such as id "f3" with the detail "Folder, 2 scans" and, once a scan has finished,
// that scan's total size. The letter has to agree with the one trackedFolderOfItem() looks for.
LibraryItem folderItem(const AppModel& model, const TrackedFolderSummary& summary,
                       const ValueFormatter& formatter) {
    const int64_t scans = summary.snapshotCount;
    std::string detail = "Folder, " + std::to_string(scans) + " " + (scans == 1 ? "scan" : "scans");
    if (summary.latestFinished)
        detail += ", " + formatter.byteCountText(summary.latestFinished->totalBytes);
    return {"f" + std::to_string(summary.id().rawValue), model.folderDisplayName(summary.folder),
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

std::vector<LibraryItem> allItems(const AppModel& model, const ValueFormatter* formatter,
                                  const std::function<std::string(int64_t)>& count) {
    const ValueFormatter& bytes = formatter ? *formatter : ValueFormatter::shared();
    // The folders in the order they were first tracked: by id (the model
    // keeps them newest scan first).
    std::vector<const TrackedFolderSummary*> folders;
    // Sorting pointers leaves the model's own order alone and copies no summaries; they stay valid
    // only while the model's folders are unchanged.
    for (const TrackedFolderSummary& folder : model.folders()) folders.push_back(&folder);
    std::sort(folders.begin(), folders.end(),
              [](const auto* a, const auto* b) { return a->id().rawValue < b->id().rawValue; });
    std::vector<LibraryItem> items;
    for (const TrackedFolderSummary* folder : folders)
        items.push_back(folderItem(model, *folder, bytes));
    for (const KelvaneInfo& list : model.lists()) {
        // Scans of a tracked folder are left out because the folder's own item stands for them.
        if (!list.isSaved || list.trackedFolderID) continue;
        items.push_back({"l" + std::to_string(list.id.rawValue), list.name,
                         "Saved list, " +
                             (count ? count(list.rowCount) : localeGroupedNumber(list.rowCount)) +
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

// Names need not be unique, so all items with an equal name are returned and the caller has to
// deal with several.
std::vector<LibraryItem> itemsNamed(const std::vector<LibraryItem>& items, std::string_view text) {
    std::vector<LibraryItem> found;
    for (const LibraryItem& item : items)
        if (compareTexts(item.name, text, false) == 0) found.push_back(item);
    return found;
}

// Finds folder items only: a saved list's id names no tracked folder and is passed over. Both
// sides are standardized first, so "/data/Photos/" finds a folder tracked as "/data/Photos".
std::vector<LibraryItem> itemsAtPath(const AppModel& model, const std::vector<LibraryItem>& items,
                                     const FilePath& path) {
    auto plain = [](const FilePath& p) {
        // A standardized path ends in no slash ("/" alone excepted).
        return p.standardized().bytes();
    };
    const std::string wanted = plain(path);
    std::vector<LibraryItem> found;
    for (const LibraryItem& item : items) {
        const std::optional<TrackedFolderID> folder = trackedFolderOfItem(item.id);
        if (!folder) continue;
        for (const TrackedFolderSummary& summary : model.folders())
            if (summary.id() == *folder && plain(summary.folder.path) == wanted)
                found.push_back(item);
    }
    return found;
}

// A folder id stands for the first finished scan in the order folderScans() gives, skipping scans
// in other states. A folder without one falls through to the throw, since an "f" id is never a
// list id; an "l" id must name a list the model knows.
ListID resolveListID(const AppModel& model, std::string_view id) {
    if (std::optional<TrackedFolderID> folder = trackedFolderOfItem(id))
        for (const KelvaneInfo& scan : model.folderScans(*folder))
            if (scan.state == KelvaneInfo::State::finished) return scan.id;
    if (std::optional<ListID> list = listOfItem(id))
        if (model.listInfo(*list)) return *list;
    throw AutomationError::notFound();
}

QFuture<void> readyModel(AppModel& model) {
    // Tested before readiness, so a temporary library fails even if it reports itself ready.
    if (model.isTemporaryLibrary())
        return actions::failedFuture<void>(
            std::make_exception_ptr(std::runtime_error(AppModel::kLibraryUnavailable)));
    actions::Promise<void> promise = actions::makePromise<void>();
    if (model.isLibraryReady()) {
        actions::fulfil(*promise);
        return promise->future();
    }
    QPointer<AppModel> weak(&model);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&model, &AppModel::isLibraryReadyChanged, &model,
                                   [weak, connection, promise] {
                                       if (!weak->isLibraryReady()) return;
                                       // Disconnecting on the first ready signal means the promise
                                       // is fulfilled once, and it lets go of the slot's captured
                                       // state.
                                       QObject::disconnect(*connection);
                                       actions::fulfil(*promise);
                                   });
    return promise->future();
}

}  // namespace kel
