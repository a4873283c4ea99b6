/*
 * Composes the title and subtitle of the open list from its info, its tracked folder and its scan
 * state, and decides whether the title offers the folder's history. Dates are formatted by ICU in
 * the calendar's time zone and the given locale.
 */
#include "app/window/ListTitle.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace kel {

std::string scanDateText(TimePoint date, const Calendar& calendar, std::string_view locale) {
    // An empty locale means ICU's default one.
    const icu::Locale loc = locale.empty()
                                ? icu::Locale::getDefault()
                                : icu::Locale::createFromName(std::string(locale).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, loc));
    std::string text;
    if (format) {
        // The formatter takes ownership of the zone, so it isn't deleted here.
        format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
        icu::UnicodeString formatted;
        format->format(static_cast<UDate>(date.millisecondsSinceEpoch()), formatted);
        formatted.toUTF8String(text);
    }
    return text;
}

std::string scannedSubtitle(TimePoint date, const Calendar& calendar, std::string_view locale) {
    return "Scanned " + scanDateText(date, calendar, locale);
}

ListTitleTexts listTitleTexts(const AppModel& app, const ListViewModel& list,
                              const Calendar& calendar, std::string_view locale) {
    ListTitleTexts texts;
    const std::optional<KelvaneInfo>& info = list.info();
    // The most specific name wins: "List" without info, then the list's own name, then the display
    // name of its tracked folder if the model still has a summary for it.
    texts.title = "List";
    if (info) {
        texts.title = info->name;
        if (info->trackedFolderID)
            if (std::optional<TrackedFolderSummary> summary =
                    app.folderSummary(*info->trackedFolderID))
                texts.title = app.folderDisplayName(summary->folder);
    }
    // A running scan hides the date. A scan without a finish time shows when it was created, and
    // without info the subtitle stays empty.
    if (list.isScanning())
        texts.subtitle = "Scanning\u2026";
    else if (info)
        texts.subtitle = scannedSubtitle(info->finished.value_or(info->created), calendar, locale);
    return texts;
}

std::vector<KelvaneInfo> listSnapshots(const AppModel& app, const ListViewModel& list) {
    const std::optional<KelvaneInfo>& info = list.info();
    if (!info || !info->trackedFolderID) return {};
    return app.folderScans(*info->trackedFolderID);
}

bool historyTitleShown(const AppModel& app, const ListViewModel& list) {
    // An untracked list yields no scans, so it is hidden like a folder with one scan; two are
    // enough.
    return !list.isScanning() && listSnapshots(app, list).size() >= 2;
}

}  // namespace kel
