// A stored list, or one view of it, as a list document.
#include <algorithm>
#include <stdexcept>

#include "model/ListDocument.h"
#include "store/library/ListRows.h"
#include "store/lists/Lists.h"
#include "store/views/ViewSpec.h"
#include "store/views/Views.h"

namespace kel {

namespace {

// Records of a view travel in slices of this many identifiers, one read each.
constexpr size_t kDocumentSlice = 1000;

// The list's stored query, when it still reads as one.
std::optional<FileQuery> decodedQuery(const std::optional<Json>& stored) {
    if (!stored) return std::nullopt;
    try {
        return FileQuery::fromJson(*stored);
    } catch (const std::exception&) {
        // A stored query that no longer parses is dropped, so the list can still be exported, only
        // without its query.
        return std::nullopt;
    }
}

}  // namespace

KelvaneDocument Lists::document(ListID list, const std::optional<ViewSpec>& view,
                                const std::optional<std::string>& generator) {
    // Checked before any read, so a view of the wrong list costs no database work and can't pair
    // one list's rows with another's roots.
    if (view && view->list != list)
        throw std::invalid_argument("A document of " + list.description() +
                                    " can't be made from a view of " + view->list.description() +
                                    ".");
    std::optional<KelvaneInfo> info;
    std::vector<FileRecord> records;
    if (!view) {
        // Row and records come from one read, so the roots and profile describe the same state of
        // the list as its records.
        library_.performRead([&](db::Connection& c) {
            info = ListRows::listInfo(c, list);
            records = Views::fetchListRecords(c, list, library_.rootsCache());
        });
    } else {
        info = this->info(list);
        const std::vector<RowID> ids = Views(library_).viewIDs(*view);
        records.reserve(ids.size());
        // With 2500 identifiers the reads cover positions 0 to 999, 1000 to 1999 and 2000 to 2499,
        // appended in turn so that the slices stay in the view's order. An empty view skips the
        // loop and gives a document without records.
        for (size_t start = 0; start < ids.size(); start += kDocumentSlice) {
            const size_t end = std::min(ids.size(), start + kDocumentSlice);
            std::vector<FileRecord> slice = library_.performRead([&](db::Connection& c) {
                return Views::fetchRecords(
                    c, std::vector<RowID>(ids.begin() + long(start), ids.begin() + long(end)),
                    library_.rootsCache());
            });
            std::move(slice.begin(), slice.end(), std::back_inserter(records));
        }
    }
    // Both branches have set info by now or left by an exception, so it can be dereferenced.
    return makeDocument(records, info->roots, info->profile, decodedQuery(info->query),
                        info->created, generator ? generator : info->generator);
}

}  // namespace kel
