// The words of Copy Files: the sheet's option labels and footnote, and the
// summary alert's headline and details. Counts are whole numbers grouped
// by the user's locale; the headline's "file"/"files" follows the locale's
// plural rules (ICU's default locale).
//
// Pure functions; main thread (ICU's default locale may change in tests).
#pragma once

#include <cstdint>
#include <string>

#include "app/export/CopyFilesJob.h"
#include "app/export/ExportSettings.h"

namespace kel {

// "Don't organize", "Keep folder structure", … "By date added".
std::string copyOrganizeTitle(CopyFilesSettings::Organize organize);
// "Year", "Month and year", "Day".
std::string copyDateStyleTitle(CopyFilesSettings::DateStyle style);
// "Skip the file", "Keep both", "Replace the existing file".
std::string copyConflictTitle(CopyFilesSettings::Conflict conflict);
// "Checked items (1,234)", "Selected items (1)".
std::string copyFilesChoiceTitle(CopyFilesSettings::Files files, int64_t count);

// The rows the sheet would copy: selected or checked, folders included.
int64_t copyCountFor(CopyFilesSettings::Files files, int64_t checked, int64_t selected);
// What the sheet opens on: the choice kept from last time, unless it holds
// nothing and the other holds rows ("Selected items (3)", not "Checked
// items (0)").
CopyFilesSettings::Files copyFilesOpeningChoice(CopyFilesSettings::Files kept, int64_t checked,
                                                int64_t selected);

// The line under the pickers: what a copy does, or what to do first when
// there is nothing to copy.
std::string copyFilesFootnote(int64_t countToCopy, const CopyFilesSettings& settings);

// "1 file", "1,234 files", the noun agreeing with the count.
std::string copiedFilesPhrase(int64_t count);
// "Copied 2 files." or "Copying stopped after 3 files.".
std::string copyFilesHeadline(const CopyFilesSummary& summary);
// The skipped and failed files, one line each (at most five failures
// named), or "The original files were not changed." when all went well.
std::string copyFilesDetails(const CopyFilesSummary& summary);

}  // namespace kel
