// Tests: a watch called on the writing thread each time any pool's writer
// is taken, so a test can tell which threads write to a library. Set it
// before the writes it watches start and clear it after they end; it is
// process-wide, and called under a lock, so it may be cleared at any time.
#pragma once

#include <functional>

namespace kel::db {

void setWriterWatch(std::function<void()> watch);

}  // namespace kel::db
