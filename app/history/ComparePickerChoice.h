// What the compare picker decides, apart from how it looks: the finished
// scans of a tracked folder newest first, the scans chosen in its "From"
// (older) and "To" (newer) columns, the guards that refuse a choice that
// isn't strictly older or newer, the pair "Compare" opens, and the texts of
// its rows and its summary line.
//
// Counts are grouped by ICU's default locale (localeGroupedNumber), byte
// counts are ByteCountText's in that locale, durations ICU's with full unit
// names.
//
// A plain value; main thread (it is filled from the application model).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

class AppModel;

// "1,204 items, 3.2 GB, +12 since previous" ("-3 since previous", nothing
// for no change; "1 item" for one), or ", first scan" in place of the
// change without a previous scan.
std::string scanRowDetail(const KelvaneInfo& scan, const KelvaneInfo* previous);

// At most two of days, hours and minutes with their full names, zeros left
// out ("2 days, 3 hours", "45 minutes"); under a minute "0 minutes".
std::string scanIntervalText(double seconds);

struct ComparePickerChoice {
    // The folder's finished scans, newest first (position 0 is the latest).
    std::vector<KelvaneInfo> scans;
    std::optional<ListID> base;    // "From"
    std::optional<ListID> target;  // "To"

    // The finished scans of AppModel::folderScans.
    static std::vector<KelvaneInfo> finishedScans(const AppModel& app, TrackedFolderID folder);

    // The newest scan in "To", the one before it in "From".
    void setDefaults();
    std::optional<size_t> position(std::optional<ListID> id) const;

    // Whether each column takes the scan (the rows it would refuse are
    // drawn faded).
    bool fromAccepts(ListID id) const;
    bool toAccepts(ListID id) const;
    // A user's choice: a cleared selection, an unknown scan and a refused
    // one leave the column as it was. Whether it was taken.
    bool chooseFrom(std::optional<ListID> id);
    bool chooseTo(std::optional<ListID> id);

    // (older, newer), when both columns hold scans of the list.
    std::optional<std::pair<KelvaneInfo, KelvaneInfo>> pair() const;
    // "Pick a scan in each column." or e.g. "2 days, 3 hours apart: +12
    // items, -1.2 MB." ("+1 item", "-1 item").
    std::string summary() const;
};

}  // namespace kel
