// What a scan's profile left out of a list, said after the scan's summary:
// the hidden entries of the folders it listed (a hidden folder counts as
// one, what it holds uncounted) and the packages whose contents it didn't
// list. Counted by reading the names in the listed folders once more, after
// the scan (no entry is examined beyond its name and type).
//
// Threading: called on one thread, which reads the folders with a few
// threads of its own and returns once they have ended.
#pragma once

#include <cstdint>
#include <string>

#include "model/Cancellation.h"
#include "model/ScanProfile.h"
#include "store/types/StoreTypes.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::cli {

struct LeftOutItems {
    int64_t hidden = 0;    // names starting with "." that weren't listed
    int64_t packages = 0;  // packages listed as one row, their contents not
};

// What `profile` left out of `list` (nothing of what the profile includes:
// no hidden entries with includeHidden, no packages with scanPackages).
// Folders that can't be read again count nothing. Throws CancellationError
// when `cancel` is cancelled.
LeftOutItems leftOutItems(FileStore& store, const KelvaneInfo& list, const ScanProfile& profile,
                          const CancellationToken& cancel);

// One sentence, empty when nothing was left out: "Left out 761 hidden
// items (--hidden includes them) and what 3 bundle folders hold (a scan preset
// that looks inside bundle folders includes it).", each part only when its count
// is above 0; counts grouped by thousands, "1 hidden item (--hidden
// includes it)", "what 1 bundle folder holds".
std::string leftOutSentence(const LeftOutItems& items);

}  // namespace kel::cli
