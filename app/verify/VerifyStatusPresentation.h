// How the Verify Files window names each result status, wherever it shows
// one (the legend, the count tiles, the results table): its name, its
// symbol and its one-line description. The colours are the views'
// (widgets/VerifyStatusColor.h).
//
// Pure; any thread.
#pragma once

#include <array>
#include <string_view>

#include "analysis/verify/VerifyResult.h"

namespace kel {

struct VerifyStatusPresentation {
    VerifyResult::Status status;
    std::string_view name;
    std::string_view symbol;
    std::string_view description;
};

// The presentation of `status`.
const VerifyStatusPresentation& statusPresentation(VerifyResult::Status status);

// The statuses the legend explains before a run, in its order; unreadable
// is left out.
inline constexpr std::array<VerifyResult::Status, 4> kLegendStatuses{
    VerifyResult::Status::ok, VerifyResult::Status::changed, VerifyResult::Status::missing,
    VerifyResult::Status::newFile};

}  // namespace kel
