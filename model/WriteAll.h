// Writing a whole buffer to a file descriptor, past short writes and
// interrupted calls.
#pragma once

#include <string_view>

namespace kel {

// Writes all of `bytes` to `fd`; false with errno set on failure (a write
// that takes nothing counts as a failure).
bool writeAll(int fd, std::string_view bytes);

}  // namespace kel
