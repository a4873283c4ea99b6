// FileStore::diff: one comparison in one read.
#include "store/FileStore.h"
#include "store/diff/DiffEngine.h"

namespace kel {

DiffResultPtr FileStore::diff(ListID base, ListID target, const DiffOptions& options) {
    return performRead(
        [&](db::Connection& c) { return DiffEngine(c, options).compare(base, target); });
}

}  // namespace kel
