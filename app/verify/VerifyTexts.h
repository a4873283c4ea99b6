// The Verify Files window's own sentences and the decisions behind them:
// how loaded checksums are summed up, why loading failed, the wrong-folder
// question, the permission notice, and the names and messages of the save
// panels. Counts carry the locale's digit grouping (ICU's default locale).
//
// Pure; any thread.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/VerifyResult.h"
#include "metadata/ChecksumAlgorithm.h"
#include "model/FilePath.h"

namespace kel {

inline constexpr const char* kNoListChecksums =
    "This list has no checksums. Scan the folder with a profile that calculates them, such as "
    "Full audit.";
inline constexpr const char* kReadingChecksums = "Reading checksums\u2026";
inline constexpr const char* kChecksumFilePanelMessage =
    "Choose a checksum file (.sha256, .md5, or a Kelvane CSV or JSON with checksums). An "
    "archive\u2019s BagIt folder works too.";
inline constexpr const char* kFolderPanelMessage = "Choose the folder to check.";
inline constexpr const char* kChecksumsPlaceholder =
    "A list scanned with checksums, or a .sha256 or .md5 file. Drop one here.";
inline constexpr const char* kFolderPlaceholder =
    "The folder to check. It can be a copy, such as a backup. Drop one here.";
inline constexpr const char* kVerifyingActivity = "Verifying files";
// A folder holding less than this share of the sampled entries is
// questioned before a run.
inline constexpr double kFewFilesPresent = 0.2;
inline constexpr int64_t kPresenceSample = 400;

// The message line of a failed load: "“NAME” couldn’t be read.", "“NAME”
// has no checksums Kelvane can read.", or the error's own sentence.
std::string checksumsReadErrorText(const std::exception_ptr& error);

// One line about loaded checksums, its parts joined by ", ": the entry
// count ("1 file", "12 files"), the algorithms' display names in plain
// string order, `origin` when given ("BagIt", "from an export",
// "scanned …"), and the lines that gave no entry ("1 line skipped", "N
// lines skipped") when there were any.
std::string checksumsSummaryText(int64_t entries, const std::set<ChecksumAlgorithm>& algorithms,
                                 const std::optional<std::string>& origin, int64_t skippedLines);
// The origin part of a file source's summary: "BagIt" for a bag, "from an
// export" for a CSV or JSON table, none for checksum lines.
std::optional<std::string> fileOriginText(Manifest::Format format);

// The wrong-folder question's first sentence when `fraction` of the
// sampled entries are in the folder and that is too few (below 0.2), else
// none: "Only about N% of the files are in “NAME”.", N rounded half away
// from zero, or "None of the files are in “NAME”." when N is 0.
std::optional<std::string> wrongFolderText(double fraction, const FilePath& folder);

// Whether a run's problem text is the system's refusal to read (EACCES or
// EPERM), in any case.
bool isPermissionProblem(std::string_view problem);
// Whether every file a run processed was refused for its permissions: some
// unreadable items, as many as files read, the first refused one found.
bool runWasRefused(const VerifyResult& result);
// The notice of such a run: "Kelvane isn’t allowed to read “NAME”. Its
// permissions don’t let you read its files."
std::string refusedFolderText(const FilePath& folder);

// "Verify NAME.csv".
std::string reportFileName(const FilePath& root);
// NAME.EXT for the checksums' root folder, "Files.EXT" without one; EXT is
// the algorithm's raw value ("sha256").
std::string checksumFileName(const std::optional<FilePath>& root, ChecksumAlgorithm algorithm);
// "A checksum file that Kelvane, sha256sum -c and other tools can check
// later."
std::string checksumFileMessage(ChecksumAlgorithm algorithm);
// "“NAME” couldn’t be saved: DESCRIPTION".
std::string saveFailedText(const FilePath& target, std::string_view description);

}  // namespace kel
