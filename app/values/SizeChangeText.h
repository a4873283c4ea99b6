// The change of a scan's size against the scan before it, as the sidebar's
// scan rows and the history screens show it: "+" before the byte text of a
// gain, the minus sign (U+2212) before that of a loss, the byte text alone
// for no change. The byte text is the caller's (the shared value
// formatter's), since this target sits below the file table.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kel {

std::string sizeChangeText(int64_t difference,
                           const std::function<std::string(int64_t bytes)>& byteText);

}  // namespace kel
