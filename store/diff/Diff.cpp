// Diff::compare: one comparison in one read.
#include "store/diff/Diff.h"

#include "store/diff/DiffEngine.h"

namespace kel {

DiffResultPtr Diff::compare(ListID base, ListID target, const DiffOptions& options) {
    return library_.performRead(
        [&](db::Connection& c) { return DiffEngine(c, options).compare(base, target); });
}

}  // namespace kel
