// Writing a whole buffer to a file descriptor, past short writes and
// interrupted calls. A descriptor that doesn't block (a FIFO opened by
// OutputFile) is waited on until it takes more bytes, looking at the
// cancellation token every tenth of a second, so a reader that never reads
// holds a writer only until it is cancelled.
#pragma once

#include <string_view>

#include "model/Cancellation.h"

namespace kel {

// Writes all of `bytes` to `fd`; false with errno set on failure (a write
// that takes nothing counts as a failure), ECANCELED once `cancel` is set
// while the descriptor takes nothing.
bool writeAll(int fd, std::string_view bytes, const CancellationToken& cancel = {});

// Waits until `fd` can take bytes (or has an error to report); false when
// `cancel` is set first.
bool waitUntilWritable(int fd, const CancellationToken& cancel);

}  // namespace kel
