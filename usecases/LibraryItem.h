// The library items the actions name what they work on by: a tracked folder
// ("f" and its number) or a saved list that belongs to no folder ("l" and
// its number), each with its name and a short description; how an item's id
// turns back into a list; and how a name finds items.
//
// Threading: the main thread, where the action's host lives; the items are
// plain values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"
#include "model/Json.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class ActionHost;

struct LibraryItem {
    std::string id;
    // A folder's display name (telling apart folders of one name), or the
    // list's name.
    std::string name;
    // "Folder, 3 scans, 1.2 GB" (no size before a finished scan; "1 scan"
    // for one; the count without grouping) or "Saved list, 1,234 items".
    std::string detail;

    bool operator==(const LibraryItem&) const = default;
    // {"id", "name", "detail"}.
    Json toJson() const;
};

// The tracked folder an id names: "f" and decimal digits only, fitting a
// signed 64-bit number ("f", "fx", "f-1", "f+1" and an overlong number name
// none).
std::optional<TrackedFolderID> trackedFolderOfItem(std::string_view id);
// The same rule for saved lists ("l" and digits).
std::optional<ListID> listOfItem(std::string_view id);

// Every item: the folders in the order they were first tracked, then the
// saved lists without a folder, newest first. Byte counts by `bytes`,
// counts by `count` (the host's when empty).
std::vector<LibraryItem> allItems(const ActionHost& host,
                                  const std::function<std::string(int64_t)>& bytes = {},
                                  const std::function<std::string(int64_t)>& count = {});
// The items whose name contains `text`, ignoring case and canonically
// equivalent forms (the detail is not searched), in library order.
std::vector<LibraryItem> itemsMatching(const std::vector<LibraryItem>& items,
                                       std::string_view text);
// The items whose name is `text`, ignoring case, in library order.
std::vector<LibraryItem> itemsNamed(const std::vector<LibraryItem>& items, std::string_view text);
// The folder items of the folders tracked at `path` (an absolute path,
// compared standardised, without a trailing "/"), in library order.
std::vector<LibraryItem> itemsAtPath(const ActionHost& host, const std::vector<LibraryItem>& items,
                                     const FilePath& path);

// The list an item stands for: a folder's newest finished scan, else (and
// for "l" ids) any list the host holds, saved or not. Throws
// AutomationError::notFound.
ListID resolveListID(const ActionHost& host, std::string_view id);

}  // namespace kel
