// The texts of the row actions: the Trash question, the new-list question
// and its default name, the undo action names, and the failure messages.
// Counts are grouped by the user's locale (localeGroupedNumber), except
// the Trash failure count, which is written in plain digits.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kel::row_texts {

inline constexpr const char* kRemoveFailed = "The rows couldn't be removed from the list.";
inline constexpr const char* kRestoreFailed = "The rows couldn't be put back in the list.";
inline constexpr const char* kRestoreListGone = "The list these rows came from no longer exists.";
inline constexpr const char* kCheckedReadFailed = "The checked rows couldn't be read.";
inline constexpr const char* kSelectedReadFailed = "The selected rows couldn't be read.";
inline constexpr const char* kBinFailed = "The items couldn't be moved to the Trash.";
inline constexpr const char* kMoveToBinButton = "Move to Trash";
inline constexpr const char* kCreateButton = "Create";
inline constexpr const char* kCancelButton = "Cancel";
inline constexpr const char* kNewListTitle = "New List";

// "Move “a.txt” to the Trash?" for one item (its name), else
// "Move 1,234 items to the Trash?" with `noun`.
std::string binQuestion(size_t count, const std::string& onlyName, const std::string& noun);
// "They take 12 KB." (from 1 byte on), "Folders are moved with everything
// inside them." (when a folder is among them), then always "You can put
// items back from the Trash.", joined by spaces.
std::string binInformativeText(std::optional<int64_t> totalBytes, bool anyFolder);
// "An item couldn't be moved to the Trash." or "1234 items couldn't be moved
// to the Trash."
std::string binFailureMessage(size_t failures);

// The items the Trash left where they were, one line each: the name, ": ",
// the reason; at most kMostBinRefusalsListed lines, then "…and 12 more."
// for the rest of `count`.
inline constexpr size_t kMostBinRefusalsListed = 10;
std::string binRefusalsText(const std::vector<std::pair<std::string, std::string>>& refusals,
                            size_t count);

// Why rows couldn't be put back: kRestoreListGone when their list was
// deleted meanwhile, else the error's own sentence.
std::string restoreFailureDetail(const std::exception_ptr& error);

// "Remove from List" for one row, else "Remove 1,234 Rows from List".
std::string removalActionName(size_t rows);

// The list's name (or "List"), ", ", then "1 item" or "1,234 items".
std::string newListDefaultName(const std::optional<std::string>& listName, size_t count);
std::string newListInformativeText(size_t count, bool folderContents);
// The typed name without surrounding white space and line breaks; the
// default when nothing is left.
std::string newListName(const std::string& typed, const std::string& defaultName);

}  // namespace kel::row_texts
