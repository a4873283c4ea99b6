/*
 * Turns copy options, counts and job results into the English texts of the sheet and its alert.
 * Before a copy, the group chosen by the settings decides the count, and the count decides whether
 * the footnote explains the copy or asks for files. Afterwards the summary yields a headline and a
 * list of problem lines. Nothing is kept between calls, but the grouping and the noun depend on
 * the locale at the time of the call.
 */
#include "app/export/widgets/CopyFilesTexts.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

#include "app/model/LocaleNumber.h"
#include "model/Text.h"

namespace kel {

namespace {

// Failures named one by one in the details; the rest are counted.
constexpr size_t kNamedFailures = 5;

// Whether the locale's plural rules put `count` in the category "one".
bool takesSingular(int64_t count) {
    // The locale decides, not the wording: English puts 1 in "one", while French puts 0 there as
    // well, so a count of 0 then reads "0 file".
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale::getDefault(), status));
    // If ICU cannot supply rules, the English rule stands in, so a phrase can still be built.
    if (U_FAILURE(status) || !rules) return count == 1;
    return rules->select(double(count)) == icu::UnicodeString(u"one");
}

}  // namespace

std::string copyOrganizeTitle(CopyFilesSettings::Organize organize) {
    using Organize = CopyFilesSettings::Organize;
    // With no default branch, a compiler that checks enum switches can point out a newly added
    // value that lacks a title. The empty string after the switch covers a number outside the
    // enum.
    switch (organize) {
        case Organize::flat:
            return "Don't organize";
        case Organize::keepStructure:
            return "Keep folder structure";
        case Organize::byKind:
            return "By kind";
        case Organize::byExtension:
            return "By extension";
        case Organize::byFirstTag:
            return "By first tag";
        case Organize::byDateModified:
            return "By date modified";
        case Organize::byDateCreated:
            return "By date created";
        case Organize::byDateAdded:
            return "By date added";
    }
    return "";
}

std::string copyDateStyleTitle(CopyFilesSettings::DateStyle style) {
    switch (style) {
        case CopyFilesSettings::DateStyle::year:
            return "Year";
        case CopyFilesSettings::DateStyle::month:
            return "Month and year";
        case CopyFilesSettings::DateStyle::full:
            return "Day";
    }
    return "";
}

std::string copyConflictTitle(CopyFilesSettings::Conflict conflict) {
    switch (conflict) {
        case CopyFilesSettings::Conflict::skip:
            return "Skip the file";
        case CopyFilesSettings::Conflict::keepBoth:
            return "Keep both";
        case CopyFilesSettings::Conflict::replace:
            return "Replace the existing file";
    }
    return "";
}

std::string copyFilesChoiceTitle(CopyFilesSettings::Files files, int64_t count) {
    const char* label =
        files == CopyFilesSettings::Files::selected ? "Selected items (" : "Checked items (";
    return label + localeGroupedNumber(count) + ")";
}

int64_t copyCountFor(CopyFilesSettings::Files files, int64_t checked, int64_t selected) {
    // Anything other than selected counts as checked, the same split copyFilesChoiceTitle makes
    // for its label. The two must agree, or the sheet would show one number and act on another.
    return files == CopyFilesSettings::Files::selected ? selected : checked;
}

CopyFilesSettings::Files copyFilesOpeningChoice(CopyFilesSettings::Files kept, int64_t checked,
                                                int64_t selected) {
    // When filesToCopy names no group, the kept choice stands, so the sheet always has one to open
    // on.
    return CopyFilesSettings::filesToCopy(kept, checked, selected).value_or(kept);
}

std::string copyFilesFootnote(int64_t countToCopy, const CopyFilesSettings& settings) {
    // With nothing to copy, the other settings do not matter. The advice depends on the chosen
    // group and mentions the other one as a way out.
    if (countToCopy <= 0)
        return settings.files == CopyFilesSettings::Files::checked
                   ? "Check the files to copy first, or copy the selected files."
                   : "Select the files to copy first, or copy the checked files.";
    std::string text = "Files are copied, never moved. Folders in the list are skipped.";
    // The two additions are independent. Keeping the structure and replacing files together give
    // four sentences: the two fixed ones, then the path, then the replacement.
    if (settings.organize == CopyFilesSettings::Organize::keepStructure)
        text += " Each file keeps its path below the scanned folder.";
    if (settings.conflict == CopyFilesSettings::Conflict::replace)
        text += " A replaced file is swapped in only once its copy is complete.";
    return text;
}

std::string copiedFilesPhrase(int64_t count) {
    return localeGroupedNumber(count) + (takesSingular(count) ? " file" : " files");
}

std::string copyFilesHeadline(const CopyFilesSummary& summary) {
    return (summary.cancelled ? "Copying stopped after " : "Copied ") +
           copiedFilesPhrase(summary.copied) + ".";
}

// Builds a list of lines and joins them at the end. For 2 skipped and 7 failed files that is one
// skipped line, one failure heading, five names and "and 2 more.", eight lines in all.
std::string copyFilesDetails(const CopyFilesSummary& summary) {
    std::vector<std::string> lines;
    // Singular and plural are separate sentences here, chosen by the number itself and not by the
    // locale's plural rules. Zero adds no line.
    if (summary.skipped == 1)
        lines.push_back("1 file was skipped because a file with the same name is already there.");
    else if (summary.skipped > 1)
        lines.push_back(localeGroupedNumber(summary.skipped) +
                        " files were skipped because files with the same names are already there.");
    const size_t failures = summary.failures.size();
    if (failures > 0) {
        lines.push_back(failures == 1 ? std::string("1 file couldn't be copied:")
                                      : localeGroupedNumber(int64_t(failures)) +
                                            " files couldn't be copied:");
        // Stops at the end of the list or at the limit, whichever comes first. Three failures are
        // all named and no "more" line follows.
        for (size_t i = 0; i < failures && i < kNamedFailures; ++i)
            lines.push_back(lossyUtf8(summary.failures[i].name) + ": " +
                            summary.failures[i].reason);
        // The check also protects the subtraction: both numbers are unsigned, and with fewer
        // failures than the limit the difference would wrap around to a huge count.
        if (failures > kNamedFailures)
            lines.push_back("and " + localeGroupedNumber(int64_t(failures - kNamedFailures)) +
                            " more.");
    }
    if (lines.empty()) return "The original files were not changed.";
    std::string text;
    for (const std::string& line : lines) {
        // Every line has text, so an empty result means this is the first one; the break goes
        // between lines and none trails at the end.
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

}  // namespace kel
