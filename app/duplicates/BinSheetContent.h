// What the Trash confirmation sheet shows for a keep plan: its title, its
// explanation with the bytes the move frees, and its rows (a header per
// set, the copy that stays, the copies that go), at most 200 sets and then
// one line for the rest. The sheet (widgets/BinConfirmSheet) only draws
// these.
//
// Threading: pure functions; any thread that owns the formatter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/bin/KeepPlan.h"
#include "app/values/ValueFormatter.h"
#include "model/FilePath.h"

namespace kel {

struct BinSheetRow {
    enum class Kind : uint8_t { set, keep, remove, more };
    Kind kind = Kind::set;
    std::string title;
    // The full path (lossy text) of a copy; "" otherwise.
    std::string toolTip;

    bool operator==(const BinSheetRow&) const = default;
};

struct BinSheetTexts {
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kMoveToBin = "Move to Trash";
    // How many sets the sheet lists.
    static constexpr size_t kMostSets = 200;
};

// The bytes the plan frees: per set its file size once for each distinct
// file removed, none for a copy that is the kept file itself.
int64_t planBytesFreed(const KeepPlan& plan);

// "Move 1 copy to the Trash?" / "Move 2,010 copies to the Trash?".
std::string binSheetTitle(const KeepPlan& plan, const ValueFormatter& formatter);
// "This frees 1.2 MB. Each copy is checked …".
std::string binSheetExplanation(const KeepPlan& plan, const ValueFormatter& formatter);

// The rows of the first kMostSets sets: "Set 12", then "Photos/2021/a.jpg"
// for the copy that stays and each that goes (a copy that is the kept
// file: " (same file as the copy that stays; it stays too)" added), then
// "And 3 more sets." when there are more. `label` is the model's folder
// label of a path.
std::vector<BinSheetRow> binSheetRows(const KeepPlan& plan,
                                      const std::function<FilePath(const FilePath&)>& label,
                                      const ValueFormatter& formatter);

}  // namespace kel
