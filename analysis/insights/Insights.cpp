/*
 * Builds suggestion cards from a list of files. query() defines which files a kind of card is
 * about, a tally function adds up the files that query matches, and buildCards() turns the sums
 * into text, leaving out cards that match nothing. The card stores the same query that was
 * tallied, so its count and the files it shows rest on one filter. derive() supplies a tally that
 * filters records in memory. Duplicate group cells have to be in the records before that tally
 * runs, which is why the overload taking a report annotates first.
 */
#include "analysis/insights/Insights.h"

#include <algorithm>

#include "metadata/LinkKind.h"
#include "model/ByteSize.h"
#include "model/NumberText.h"

namespace kel::Insights {
namespace {

const char* plural(int64_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

QueryFilter notAFolder() {
    return QueryFilter::notOf(QueryFilter::kind({FileKind::folder}));
}

// Symbolic links are listed as themselves: a link's own size, dates and
// emptiness say nothing of a file's, so these cards count regular files.
QueryFilter notALink() {
    // Builds one equality test on the kind column for each symbolic link kind; negating their
    // union drops a record that matches at least one of them.
    std::vector<QueryFilter> kinds;
    for (const std::string& kind : symbolicLinkKinds())
        kinds.push_back(
            QueryFilter::predicate(ColumnID::kind, QueryOperator::equals, QueryValue::text(kind)));
    return QueryFilter::notOf(QueryFilter::orOf(std::move(kinds)));
}

// The filter holds an offset in years instead of a fixed date, so it is not tied to the day the
// query was built. The minus sign points it into the past.
QueryValue threeYearsAgo() {
    return QueryValue::relativeDate(RelativeDate{-notOpenedYears, RelativeDate::Unit::year, false});
}

QueryFilter test(ColumnID column, QueryOperator op, std::optional<QueryValue> value = {}) {
    return QueryFilter::predicate(column, op, std::move(value));
}

}  // namespace

// The list is built on the first call and shared from then on, so the returned reference stays
// valid.
const std::vector<ColumnID>& imageProbeColumns() {
    static const std::vector<ColumnID> columns = {ColumnID::latitude, ColumnID::cameraMake,
                                                  ColumnID::cameraModelName,
                                                  ColumnID::dateTimeOriginal, ColumnID::pixelWidth};
    return columns;
}

// One of the probe columns is enough. An image with a pixel width but no latitude counts as having
// metadata, which is what lets a missing latitude mean something.
bool hasImageMetadata(const FileRecord& record) {
    return std::any_of(imageProbeColumns().begin(), imageProbeColumns().end(),
                       [&](ColumnID column) { return record.values.contains(column); });
}

// The count and bytes cover each row, hard links included, while the group's rows cover distinct
// files. Three names of 100 bytes in one group, two of them for the same file, give count 3, bytes
// 300 and rows 2.
void Tally::add(const FileRecord& record) {
    const int64_t size = record.size().value_or(0);
    count += 1;
    bytes += size;
    if (const CellValue* group = record.values.find(ColumnID::duplicateGroup)) {
        // A new group starts at 0 rows because the increment below counts its first file too; for
        // a known group try_emplace changes nothing.
        auto [at, added] = groups.try_emplace(*group, Group{0, size, {}});
        at->second.largest = std::max(at->second.largest, size);
        // A record without an identity cannot be recognized as another name, so it counts as a
        // separate file.
        if (record.identity &&
            !at->second.files.insert({record.identity->volumeUUID, record.identity->fileID}).second)
            return;  // another name of a file already counted
        at->second.rows += 1;
    }
}

// Keeps one copy per group and counts the rest at the largest size seen. Rows 3 at 100 bytes free
// 200; a group with one distinct file frees nothing, however many names it has.
int64_t Tally::reclaimableBytes() const {
    int64_t total = 0;
    for (const auto& [cell, group] : groups)
        if (group.rows >= 2) total += (group.rows - 1) * group.largest;
    return total;
}

FileQuery query(Insight::ID id) {
    FileQuery q;
    switch (id) {
        case Insight::ID::duplicates:
            q.filter = QueryFilter::duplicatesOnly();
            q.sort = {{ColumnID::duplicateGroup, true}, {ColumnID::path, true}};
            break;
        case Insight::ID::notOpenedInYears:
            // The two branches exclude each other through the empty test, so the modification date
            // decides only when no opening date is known. A file modified ten years ago but opened
            // last week is not matched.
            q.filter = QueryFilter::andOf(
                {notAFolder(), notALink(),
                 QueryFilter::orOf(
                     {QueryFilter::andOf(
                          {test(ColumnID::dateLastOpened, QueryOperator::isNotEmpty),
                           test(ColumnID::dateLastOpened, QueryOperator::lt, threeYearsAgo())}),
                      QueryFilter::andOf(
                          {test(ColumnID::dateLastOpened, QueryOperator::isEmpty),
                           test(ColumnID::date, QueryOperator::lt, threeYearsAgo())})})});
            q.sort = {{ColumnID::size, false}};
            break;
        case Insight::ID::photosWithoutLocation:
            // Matches images with no latitude whether or not their metadata was ever read, so
            // buildCards() has to decide whether this query is worth asking.
            q.filter = QueryFilter::andOf({QueryFilter::kind({FileKind::image}), notALink(),
                                           test(ColumnID::latitude, QueryOperator::isEmpty)});
            q.sort = {{ColumnID::path, true}};
            break;
        case Insight::ID::largeFiles:
            // The comparison is strict, in line with the card's "larger than": a file of exactly
            // the threshold size is left out.
            q.filter = QueryFilter::andOf(
                {notAFolder(), notALink(),
                 test(ColumnID::size, QueryOperator::gt, QueryValue::integer(largeFileThreshold))});
            q.sort = {{ColumnID::size, false}};
            break;
        case Insight::ID::emptyFiles:
            q.filter = QueryFilter::andOf(
                {notAFolder(), notALink(),
                 test(ColumnID::size, QueryOperator::equals, QueryValue::integer(0))});
            q.sort = {{ColumnID::path, true}};
            break;
    }
    return q;
}

// Cards are appended in the order of Insight::ID. The tally is called once per query, one after
// another, and must return the sums for exactly the files that query matches.
std::vector<Insight> buildCards(bool imagesHaveMetadata, const TallyFunction& tally) {
    std::vector<Insight> cards;
    auto card = [&](Insight::ID id, const FileQuery& q, const Tally& t, std::string title,
                    std::string detail) {
        cards.push_back(
            Insight{id, std::move(title), std::move(detail), t.count, t.bytes, std::nullopt, q});
    };

    const FileQuery duplicates = query(Insight::ID::duplicates);
    if (Tally t = tally(duplicates); t.count >= 1) {
        // The count in the text includes hard links, while the freed size leaves them out, so the
        // two need not be in proportion. The shared helper sets no reclaimable bytes; they are
        // added to the card just appended.
        const int64_t reclaimable = t.reclaimableBytes();
        const std::string size = ByteSize::format(reclaimable);
        const int64_t sets = int64_t(t.groups.size());
        card(Insight::ID::duplicates, duplicates, t, size + " in duplicates",
             groupedDigits(t.count) + " " + plural(t.count, "file", "files") + " in " +
                 groupedDigits(sets) + " duplicate " + plural(sets, "set", "sets") +
                 ". Keeping one copy of each frees " + size + ".");
        cards.back().reclaimableBytes = reclaimable;
    }

    const FileQuery notOpened = query(Insight::ID::notOpenedInYears);
    if (Tally t = tally(notOpened); t.count >= 1)
        card(Insight::ID::notOpenedInYears, notOpened, t,
             groupedDigits(t.count) + " " + plural(t.count, "file", "files") + " not opened in " +
                 std::to_string(notOpenedYears) + " years",
             ByteSize::format(t.bytes) +
                 " in total. Uses Date Last Opened, or Date Modified for files never opened.");

    // When no image carries metadata, a missing latitude shows only that none was recorded. The
    // query is then skipped, as it would report every regular image as a photo without location.
    if (imagesHaveMetadata) {
        const FileQuery photos = query(Insight::ID::photosWithoutLocation);
        if (Tally t = tally(photos); t.count >= 1)
            card(Insight::ID::photosWithoutLocation, photos, t,
                 groupedDigits(t.count) + " " + plural(t.count, "photo has", "photos have") +
                     " no location",
                 "Images without GPS latitude in their metadata (" + ByteSize::format(t.bytes) +
                     ").");
    }

    const FileQuery large = query(Insight::ID::largeFiles);
    if (Tally t = tally(large); t.count >= 1)
        card(Insight::ID::largeFiles, large, t,
             groupedDigits(t.count) + " " + plural(t.count, "file", "files") + " larger than " +
                 ByteSize::format(largeFileThreshold),
             ByteSize::format(t.bytes) + " in total. Files this size do not fit on FAT32 drives.");

    const FileQuery empty = query(Insight::ID::emptyFiles);
    if (Tally t = tally(empty); t.count >= 1)
        card(Insight::ID::emptyFiles, empty, t,
             groupedDigits(t.count) + " empty " + plural(t.count, "file", "files"),
             "Files with a size of zero bytes.");
    return cards;
}

// One image with metadata is enough to allow the location card for the whole list. Each tally
// filters the full list again, with the same reference time and calendar, so the cards agree on
// what relative dates mean.
std::vector<Insight> derive(const std::vector<FileRecord>& records, TimePoint reference,
                            const Calendar& calendar) {
    const bool imagesHaveMetadata = std::any_of(
        records.begin(), records.end(),
        [](const FileRecord& r) { return r.kind == FileKind::image && hasImageMetadata(r); });
    return buildCards(imagesHaveMetadata, [&](const FileQuery& q) {
        Tally t;
        for (const FileRecord& r : q.filterRecords(records, reference, calendar)) t.add(r);
        return t;
    });
}

// Takes the records by value because annotate() writes into them; the caller's list keeps its
// cells unless it was moved in. Without a report, group cells already present are used as they
// are.
std::vector<Insight> derive(std::vector<FileRecord> records,
                            const std::optional<DuplicateReport>& duplicates, TimePoint reference,
                            const Calendar& calendar) {
    if (duplicates) duplicates->annotate(records);
    return derive(records, reference, calendar);
}

}  // namespace kel::Insights
