/*
 * Turns one scan's issue counts into a short status text, a phrase for each kind that occurred,
 * and passes on the explanation of a single record's issues.
 */
#include "app/model/ScanIssueCounts.h"

#include <vector>

#include "app/model/LocaleNumber.h"

namespace kel {
namespace {

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

}  // namespace

std::string ScanIssueCounts::summary() const {
    std::vector<std::string> parts;
    if (unreadableFolders == 1)
        parts.push_back("1 folder couldn't be read");
    else if (unreadableFolders > 1)
        parts.push_back(localeGroupedNumber(unreadableFolders) + " folders couldn't be read");
    // With 1 media and 2 metadata time-outs this is 3, so the text gets "3 files timed out".
    const int64_t timedOut = mediaTimeouts + metadataTimeouts;
    if (timedOut == 1)
        parts.push_back("1 file timed out");
    else if (timedOut > 1)
        parts.push_back(localeGroupedNumber(timedOut) + " files timed out");
    // With no phrases this is an empty string.
    return joined(parts, ", ");
}

std::optional<std::string> recordIssuesExplanation(RecordIssues issues) {
    if (issues.empty()) return std::nullopt;
    return issues.explanation();
}

}  // namespace kel
