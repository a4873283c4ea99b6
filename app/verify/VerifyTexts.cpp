/*
 * Builds sentences and file names from values the caller already holds, and makes the two
 * decisions a run depends on. Before a run, wrongFolderText either gives a question or gives none,
 * which lets the run start. After it, runWasRefused tests the result on the pool thread, using
 * isPermissionProblem on the items' problem texts, and refusedFolderText words the notice once the
 * main thread has the outcome. Nothing is kept between calls.
 */
#include "app/verify/VerifyTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/model/LocaleNumber.h"
#include "model/ExceptionText.h"
#include "model/Text.h"

namespace kel {

namespace {

std::string quotedName(const FilePath& path) {
    return "\u201C" + path.name() + "\u201D";
}

// The parts with ", " between them.
std::string commaJoined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator depends on the text so far being empty, so an empty first part would leave no
    // stray comma.
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

// Rethrows to learn the error's type. `error` must hold an exception, since rethrowing a null
// pointer is undefined.
std::string checksumsReadErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Manifest::ReadError& e) {
        const std::string name = "\u201C" + lossyUtf8(e.name()) + "\u201D";
        return e.kind() == Manifest::ReadError::Kind::unreadable
                   ? name + " couldn\u2019t be read."
                   : name + " has no checksums Kelvane can read.";
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

std::string checksumsSummaryText(int64_t entries, const std::set<ChecksumAlgorithm>& algorithms,
                                 const std::optional<std::string>& origin, int64_t skippedLines) {
    std::vector<std::string> parts{localeCountText(entries, "file", "files")};
    std::vector<std::string> names;
    for (ChecksumAlgorithm algorithm : algorithms) names.emplace_back(displayName(algorithm));
    // The set iterates in the order of the algorithm values; sorting the names makes the line
    // follow what the reader sees.
    std::sort(names.begin(), names.end());
    if (!names.empty()) parts.push_back(commaJoined(names));
    if (origin) parts.push_back(*origin);
    if (skippedLines > 0)
        parts.push_back(localeCountText(skippedLines, "line", "lines") + " skipped");
    return commaJoined(parts);
}

std::optional<std::string> fileOriginText(Manifest::Format format) {
    switch (format) {
        case Manifest::Format::bagit:
            return "BagIt";
        case Manifest::Format::csv:
        case Manifest::Format::json:
            return "from an export";
        case Manifest::Format::coreutils:
        case Manifest::Format::bsd:
        case Manifest::Format::list:
            break;
    }
    return std::nullopt;
}

std::optional<std::string> wrongFolderText(double fraction, const FilePath& folder) {
    // Written as a negation so that NaN gives no question either. Exactly 0.2 is enough to pass.
    if (!(fraction < kFewFilesPresent)) return std::nullopt;
    const long percent = std::lround(fraction * 100);
    // 0.126 reads as 13%, while 0.004 rounds to 0 and reads as none.
    if (percent == 0) return "None of the files are in " + quotedName(folder) + ".";
    return "Only about " + std::to_string(percent) + "% of the files are in " + quotedName(folder) +
           ".";
}

// Compares with the system's own message for each error, fetched at run time, and accepts it
// anywhere inside a longer text.
bool isPermissionProblem(std::string_view problem) {
    const std::string folded = lowercased(problem);
    for (int error : {EACCES, EPERM})
        if (folded.find(lowercased(std::strerror(error))) != std::string::npos) return true;
    return false;
}

bool runWasRefused(const VerifyResult& result) {
    const int64_t unreadable = result.count(VerifyResult::Status::unreadable);
    // Without the zero test, a run that read nothing would match as 0 of 0. With 4 files read, 3
    // unreadable ones end here.
    if (unreadable == 0 || unreadable != result.filesRead) return false;
    const VerifyItems& items = result.items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items.status(i) != VerifyResult::Status::unreadable) continue;
        const std::optional<std::string> problem = items[i].problem;
        if (problem && isPermissionProblem(*problem)) return true;
    }
    return false;
}

std::string refusedFolderText(const FilePath& folder) {
    return "Kelvane isn\u2019t allowed to read " + quotedName(folder) +
           ". Its permissions don\u2019t let you read its files.";
}

std::string reportFileName(const FilePath& root) {
    return "Verify " + root.name() + ".csv";
}

std::string checksumFileName(const std::optional<FilePath>& root, ChecksumAlgorithm algorithm) {
    // A root with an empty name also becomes "Files", so the file name never starts with the dot.
    const std::string name = root && !root->name().empty() ? root->name() : "Files";
    return name + "." + std::string(rawValue(algorithm));
}

std::string checksumFileMessage(ChecksumAlgorithm algorithm) {
    return "A checksum file that Kelvane, " + std::string(rawValue(algorithm)) +
           "sum -c and other tools can check later.";
}

std::string saveFailedText(const FilePath& target, std::string_view description) {
    return quotedName(target) + " couldn\u2019t be saved: " + std::string(description);
}

}  // namespace kel
