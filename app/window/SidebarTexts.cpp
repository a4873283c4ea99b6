/*
 * Builds short English strings for sidebar rows from plain summaries, joining the parts with
 * commas and leaving out those that don't apply. The functions keep no state: the moment,
 * calendar, locale and byte formatter come in through the context, so a fixed context gives
 * repeatable day texts. Callers make a context first and pass it to the detail and title
 * functions. Larger texts are put together from smaller ones here, such as the item count, the
 * scan date and the storage text.
 */
#include "app/window/SidebarTexts.h"

#include "app/model/LocaleNumber.h"
#include "app/values/SizeChangeText.h"
#include "app/values/ValueFormatter.h"
#include "model/ByteSize.h"
#include "model/RelativeDateText.h"
#include "model/RelativeDayText.h"

namespace kel {

SidebarTextContext SidebarTextContext::current() {
    SidebarTextContext context;
    context.now = TimePoint::now();
    context.calendar = Calendar::current();
    // The shared formatter is looked up at each call, not captured, so the context holds no
    // reference to it. The locale stays empty, which means ICU's default.
    context.formatterBytes = [](int64_t bytes) {
        return ValueFormatter::shared().byteCountText(bytes);
    };
    return context;
}

std::string scanningText(const std::optional<ScanSession::Progress>& progress) {
    if (!progress) return "Scanning\u2026";
    return "Scanning\u2026 " + localeGroupedNumber(progress->rowsWritten) + " listed";
}

std::string itemCountText(int64_t count) {
    // Only exactly 1 takes the singular; 0 falls through to "0 items".
    if (count == 1) return "1 item";
    return localeGroupedNumber(count) + " items";
}

TimePoint scanDate(const KelvaneInfo& scan) {
    // A scan without a finish time still gets a day this way. List rows, folder rows and scan
    // titles all use this date, so they agree with each other.
    return scan.finished.value_or(scan.created);
}

std::string listDetailText(const KelvaneInfo& list, const SidebarTextContext& context) {
    std::string text = itemCountText(list.rowCount);
    text += ", " + ByteSize::format(list.totalBytes);
    text += ", " + relativeDayText(scanDate(list), context.now, context.calendar, context.locale);
    if (list.state == KelvaneInfo::State::cancelled) text += ", stopped";
    return text;
}

std::string listToolTip(const KelvaneInfo& list) {
    std::string text;
    for (const FilePath& root : list.roots) {
        // The line break goes before each root but the first, so the text never ends in one; a
        // list without roots gives an empty text.
        if (!text.empty()) text += '\n';
        text += root.text();
    }
    return text;
}

std::string listAccessibleText(const KelvaneInfo& list, const std::string& status) {
    return list.name + ", " + status + (list.isSaved ? "" : ", unsaved");
}

std::string folderDetailText(const TrackedFolderSummary& summary, bool disconnected,
                             const SidebarTextContext& context) {
    std::string text = disconnected ? "Not connected, " : "";
    text += summary.snapshotCount == 1 ? std::string("1 scan")
                                       : std::to_string(summary.snapshotCount) + " scans";
    // The size prefers the last finished scan, while the day below comes from the latest scan of
    // any state. With a 5 GB scan finished on Monday and one stopped on Tuesday, the row shows 5
    // GB with Tuesday's day. Both branches are members of the summary, so the reference makes no
    // copy.
    const std::optional<KelvaneInfo>& sized =
        summary.latestFinished ? summary.latestFinished : summary.latest;
    // Calling an empty std::function throws, so a context without a formatter drops the size part
    // instead.
    if (sized && context.formatterBytes) text += ", " + context.formatterBytes(sized->totalBytes);
    if (summary.latest) {
        const TimePoint day = scanDate(*summary.latest);
        text += ", " + (context.calendar.isSameDay(day, context.now)
                            ? std::string("Today")
                            : relativeDayText(day, context.now, context.calendar, context.locale));
    }
    return text;
}

std::string scanDetailText(const KelvaneInfo& scan, std::optional<int64_t> change,
                           const SidebarTextContext& context) {
    std::string text = itemCountText(scan.rowCount);
    // No change value means there is nothing to compare with, so the total is shown. Zero must be
    // told apart from that: it gives "same size". Any other value needs the formatter, and without
    // one the size part is left out.
    if (!change)
        text += ", " + ByteSize::format(scan.totalBytes);
    else if (*change == 0)
        text += ", same size";
    else if (context.formatterBytes)
        text += ", " + sizeChangeText(*change, context.formatterBytes);
    if (scan.state == KelvaneInfo::State::cancelled) text += ", stopped";
    return text;
}

std::string storageText(const TrackedFolderSummary& summary) {
    return "About " + ByteSize::format(summary.storageBytes) + " in your library";
}

std::string folderToolTip(const TrackedFolderSummary& summary, bool disconnected) {
    std::string text = summary.folder.path.text();
    if (disconnected) text += " (not connected: plug in the drive to scan it again)";
    text += '\n' + storageText(summary) + ". Keeps the last " +
            std::to_string(summary.folder.retention) + " scans.";
    return text;
}

std::string scanTitleText(const KelvaneInfo& scan, const SidebarTextContext& context) {
    return relativeDateTimeText(scanDate(scan), context.now, context.calendar, context.locale);
}

std::string scanAccessibleText(const std::string& dateText, const std::string& detail, bool saved) {
    return "Scan from " + dateText + ", " + detail + (saved ? ", saved" : "");
}

}  // namespace kel
