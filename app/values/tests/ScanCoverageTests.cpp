/*
 * Checks the words that tell what a scan covered: a phrase for each kind filter, the list of
 * phrases a profile's settings add up to, and the profile's name when it isn't the default one.
 */
#include <gtest/gtest.h>

#include "app/values/ScanCoverage.h"

namespace kel {
namespace {

TEST(ScanCoverage, KindWords) {
    const std::vector<std::pair<KindFilter, const char*>> rows = {
        {KindFilter::any, "any kind"},    {KindFilter::image, "images"},
        {KindFilter::video, "videos"},    {KindFilter::audio, "audio files"},
        {KindFilter::text, "text files"}, {KindFilter::application, "applications"},
        {KindFilter::pdf, "PDF files"},   {KindFilter::folder, "folders"},
    };
    for (const auto& [filter, word] : rows) EXPECT_EQ(ScanCoverage::kindWord(filter), word);
}

TEST(ScanCoverage, ProfileWords) {
    ScanProfile full;
    EXPECT_TRUE(ScanCoverage::profileWords(full).empty());
    full.includeFolders = true;
    full.calculateChecksums = true;
    full.calculateFolderSizes = true;
    // Folders, checksums and folder sizes add no words, so the list stays empty with all three
    // turned on.
    EXPECT_TRUE(ScanCoverage::profileWords(full).empty());
    ScanProfile every;
    every.kindFilter = KindFilter::pdf;
    // The one setting here that is put into words when it is off rather than on.
    every.includeSubfolders = false;
    every.scanPackages = true;
    every.includeHidden = true;
    every.quickScan = true;
    EXPECT_EQ(ScanCoverage::profileWords(every),
              (std::vector<std::string>{"PDF files only", "top level only", "packages included",
                                        "hidden files", "quick scan"}));
}

TEST(ScanCoverage, CustomProfileName) {
    struct Row {
        const char* name;
        std::optional<std::string> custom;
    };
    // Spaces and tabs at the ends are trimmed before the name is compared with "Default", and a
    // name left empty counts as no custom name. The comparison heeds case, so "default" is custom.
    // A newline isn't trimmed: "Work\n" comes back unchanged.
    const Row rows[] = {
        {"Default", std::nullopt}, {" \tDefault ", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt},      {"default", "default"},        {" Work\t", "Work"},
        {"Work\n", "Work\n"},
    };
    for (const Row& row : rows) {
        ScanProfile p;
        p.name = row.name;
        EXPECT_EQ(ScanCoverage::customProfileName(p), row.custom) << row.name;
    }
}

}  // namespace
}  // namespace kel
