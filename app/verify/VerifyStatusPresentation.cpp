/*
 * Turns a result status into its fixed English name, symbol and description by searching one
 * constant table from the top.
 */
#include "app/verify/VerifyStatusPresentation.h"

namespace kel {

namespace {

constexpr VerifyStatusPresentation kPresentations[] = {
    {VerifyResult::Status::ok, "OK", "checkmark.circle.fill", "Same checksum as saved"},
    {VerifyResult::Status::changed, "Changed", "exclamationmark.circle.fill",
     "Its contents changed, or went bad, since the checksum was saved"},
    {VerifyResult::Status::missing, "Missing", "minus.circle.fill",
     "Has a checksum, but isn\u2019t in the folder"},
    {VerifyResult::Status::newFile, "New", "plus.circle.fill",
     "In the folder, with no checksum saved"},
    {VerifyResult::Status::unreadable, "Unreadable", "questionmark.circle.fill",
     "There, but it couldn\u2019t be read"},
};

}  // namespace

const VerifyStatusPresentation& statusPresentation(VerifyResult::Status status) {
    for (const VerifyStatusPresentation& presentation : kPresentations)
        if (presentation.status == status) return presentation;
    // Reached only by a value that none of the five rows lists. Index 4 is the unreadable row, so
    // moving or inserting rows above it changes this fallback.
    return kPresentations[4];
}

}  // namespace kel
