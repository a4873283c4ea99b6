// What changed in a tracked folder's new scan since its previous finished
// scan, kept in memory while the user may look at it. A value type.
#pragma once

#include <memory>
#include <string>

#include "model/TimePoint.h"
#include "store/diff/DiffResult.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct ChangeNotice {
    KelvaneInfo base;  // the previous finished scan, as the comparison read it
    ListID target;     // the new scan; also the notice's identity
    std::shared_ptr<const DiffResult> result;

    ListID id() const { return target; }
};

// "1 change since Today at 10:42", "1,234 changes since Mar 5 at 14:00":
// the base's finished date (else its creation date) relative to `now`, the
// count in the locale's grouping.
std::string changesText(const ChangeNotice& notice, TimePoint now = TimePoint::now());

}  // namespace kel
