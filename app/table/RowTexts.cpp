/*
 * Builds the sentences shown around row actions from counts, names and errors. The functions keep
 * no state and don't call each other; each returns a finished string. Where a sentence has a
 * singular form it is used for a count of exactly 1, so 0 reads as a plural. Item names in the
 * Trash texts go through shownName before they are joined in.
 */
#include "app/table/RowTexts.h"

#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "model/ExceptionText.h"
#include "model/ShownText.h"
#include "store/types/FileStoreError.h"

namespace kel::row_texts {

std::string binQuestion(size_t count, const std::string& onlyName, const std::string& noun) {
    if (count == 1) return "Move \u201C" + shownName(onlyName) + "\u201D to the Trash?";
    return "Move " + localeGroupedNumber(int64_t(count)) + " " + noun + " to the Trash?";
}

std::string binInformativeText(std::optional<int64_t> totalBytes, bool anyFolder) {
    std::string text;
    // An unknown total and a total of 0 both leave the size sentence out. Each optional sentence
    // brings its own trailing space, so the closing one needs no separator.
    if (totalBytes && *totalBytes >= 1)
        text += "They take " + ValueFormatter::shared().byteCountText(*totalBytes) + ". ";
    if (anyFolder) text += "Folders are moved with everything inside them. ";
    return text + "You can put items back from the Trash.";
}

std::string binFailureMessage(size_t failures) {
    if (failures == 1) return "An item couldn't be moved to the Trash.";
    return std::to_string(failures) + " items couldn't be moved to the Trash.";
}

std::string binRefusalsText(const std::vector<std::pair<std::string, std::string>>& refusals,
                            size_t count) {
    std::string text;
    size_t listed = 0;
    for (; listed < refusals.size() && listed < kMostBinRefusalsListed; ++listed) {
        if (!text.empty()) text += '\n';
        text += shownName(refusals[listed].first) + ": " + refusals[listed].second;
    }
    // `count` may exceed the pairs handed in: 10 lines listed of 22 give "…and 12 more." The
    // comparison also keeps the unsigned subtraction from wrapping.
    if (count > listed)
        text += "\n\u2026and " + localeGroupedNumber(int64_t(count - listed)) + " more.";
    return text;
}

std::string restoreFailureDetail(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the error's type is found, so `error` must hold an exception; a null
        // pointer is undefined here.
        std::rethrow_exception(error);
    } catch (const FileStoreError& e) {
        // A store error of another kind leaves this handler and gets the general text below.
        if (e.kind() == FileStoreError::Kind::listNotFound) return kRestoreListGone;
    } catch (...) {
    }
    return exceptionText(error);
}

std::string removalActionName(size_t rows) {
    if (rows == 1) return "Remove from List";
    return "Remove " + localeGroupedNumber(int64_t(rows)) + " Rows from List";
}

std::string newListDefaultName(const std::optional<std::string>& listName, size_t count) {
    const std::string items =
        count == 1 ? std::string("1 item") : localeGroupedNumber(int64_t(count)) + " items";
    return (listName ? *listName : std::string("List")) + ", " + items;
}

std::string newListInformativeText(size_t count, bool folderContents) {
    if (count == 1)
        return "Makes a saved list with this item. The files aren\u2019t copied or moved.";
    return "Makes a saved list with these " + localeGroupedNumber(int64_t(count)) + " items" +
           (folderContents ? " (and what their folders hold)" : "") +
           ". The files aren\u2019t copied or moved.";
}

std::string newListName(const std::string& typed, const std::string& defaultName) {
    static constexpr const char* kBlank = " \t\n\r\v\f";
    // Inner blanks stay: for "  My list " first is 2 and last is 8, so 7 characters are kept.
    const size_t first = typed.find_first_not_of(kBlank);
    if (first == std::string::npos) return defaultName;
    const size_t last = typed.find_last_not_of(kBlank);
    return typed.substr(first, last - first + 1);
}

}  // namespace kel::row_texts
