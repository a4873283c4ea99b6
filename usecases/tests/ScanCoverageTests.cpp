/*
 * Checks the wording that ScanCoverage derives from a ScanProfile: short words for what differs
 * from the default, longer lines for what a scan leaves out, and the name to show when it is a
 * custom one. The tests are mostly tables whose rows pair a profile or name with the exact
 * expected result. The two derivations have different baselines: profileWords is silent for a
 * default profile, while items is silent only when nothing is left out. Lists are compared as
 * whole vectors, so the order of words and lines is part of what is checked.
 */
#include <gtest/gtest.h>

#include <functional>

#include "usecases/ScanCoverage.h"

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
    // Folder rows, checksums and folder sizes may differ from the defaults without adding a word.
    full.includeFolders = true;
    full.calculateChecksums = true;
    full.calculateFolderSizes = true;
    EXPECT_TRUE(ScanCoverage::profileWords(full).empty());
    // Each of these five settings adds one word, in a fixed order that isn't the order of
    // assignment: bundles come before hidden files here, whereas the lines in the Items test put
    // hidden files first.
    ScanProfile every;
    every.kindFilter = KindFilter::pdf;
    every.includeSubfolders = false;
    every.scanPackages = true;
    every.includeHidden = true;
    every.quickScan = true;
    EXPECT_EQ(ScanCoverage::profileWords(every),
              (std::vector<std::string>{"PDF files only", "top level only",
                                        "bundle folders included", "hidden files", "quick scan"}));
}

TEST(ScanCoverage, CustomProfileName) {
    struct Row {
        const char* name;
        std::optional<std::string> custom;
    };
    // Spaces and tabs at the ends are trimmed before the name is judged, so " \tDefault " counts
    // as "Default" and "  " as empty, and both give no custom name. The match is case-sensitive,
    // which makes "default" custom, and a newline is not trimmed, so "Work\n" comes back
    // unchanged.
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

// The profiles the coverage lines are told apart by: everything, the
// built-in kinds of limits, and each leaving one thing out.
TEST(ScanCoverage, Items) {
    using Item = ScanCoverage::Item;
    const Item kind{"line.3.horizontal.decrease", "Only PDF files are listed."};
    const Item top{"folder", "Only the top level is listed, not what subfolders hold."};
    const Item rows{"folder.badge.minus", "Folders aren\u2019t rows, only the files in them."};
    const Item hidden{"eye.slash",
                      "Hidden files (names starting with a dot, system files) are left out."};
    const Item packages{
        "shippingbox",
        "Bundle folders (such as .app or .photoslibrary, which another system shows "
        "as one file) are one row each; what they hold isn\u2019t listed or "
        "added to the total."};
    // The baseline that yields no lines. Only these three flags need switching on, because the
    // default kind filter and subfolder setting already limit nothing; "the default profile" row
    // below shows the three lines that appear without them.
    ScanProfile everything;
    everything.includeFolders = true;
    everything.includeHidden = true;
    everything.scanPackages = true;
    struct Row {
        const char* name;
        std::function<void(ScanProfile&)> change;
        std::vector<Item> items;
    };
    const Row rows_[] = {
        {"everything", [](ScanProfile&) {}, {}},
        {"flags that add nothing",
         [](ScanProfile& p) {
             // These change how a scan works, not what it lists. quickScan gives a word in
             // profileWords but no line here.
             p.calculateFolderSizes = p.quickScan = p.calculateChecksums = true;
             p.name = "Work";
         },
         {}},
        {"pdf only", [](ScanProfile& p) { p.kindFilter = KindFilter::pdf; }, {kind}},
        {"top level", [](ScanProfile& p) { p.includeSubfolders = false; }, {top}},
        {"no folder rows", [](ScanProfile& p) { p.includeFolders = false; }, {rows}},
        {"folders only without folder rows",
         [](ScanProfile& p) {
             // With the folder filter, the line about folders not being rows is dropped even
             // though includeFolders is off; it would contradict "Only folders are listed."
             p.kindFilter = KindFilter::folder;
             p.includeFolders = false;
         },
         {{"line.3.horizontal.decrease", "Only folders are listed."}}},
        {"no hidden", [](ScanProfile& p) { p.includeHidden = false; }, {hidden}},
        {"no packages", [](ScanProfile& p) { p.scanPackages = false; }, {packages}},
        {"the default profile",
         [](ScanProfile& p) { p = ScanProfile(); },
         {rows, hidden, packages}},
        {"all left out",
         [](ScanProfile& p) {
             // The reset has to come first, since it replaces the whole profile and would wipe the
             // two limits set after it. It also brings back the default's three omissions, giving
             // five lines in all.
             p = ScanProfile();
             p.kindFilter = KindFilter::pdf;
             p.includeSubfolders = false;
         },
         {kind, top, rows, hidden, packages}},
    };
    for (const Row& row : rows_) {
        // A fresh copy for each row keeps one row's change from leaking into the next.
        ScanProfile p = everything;
        row.change(p);
        EXPECT_EQ(ScanCoverage::items(p), row.items) << row.name;
    }
}

// The words that tell a folder's profiles apart and the custom names, over
// the built-in presets' kinds of profiles.
TEST(ScanCoverage, WordsAndNamesOfTypicalProfiles) {
    struct Row {
        const char* name;
        std::function<void(ScanProfile&)> change;
        std::vector<std::string> words;
        std::optional<std::string> custom;
    };
    // Changes here start from a default profile, not from one that lists everything. "Full audit"
    // sets three flags but expects two words, because checksums add none.
    const Row rows[] = {
        {"Default", [](ScanProfile&) {}, {}, std::nullopt},
        {" Default ", [](ScanProfile&) {}, {}, std::nullopt},
        {"Photos",
         [](ScanProfile& p) { p.kindFilter = KindFilter::image; },
         {"images only"},
         "Photos"},
        {"Quick", [](ScanProfile& p) { p.quickScan = true; }, {"quick scan"}, "Quick"},
        {"Full audit",
         [](ScanProfile& p) { p.includeHidden = p.scanPackages = p.calculateChecksums = true; },
         {"bundle folders included", "hidden files"},
         "Full audit"},
        {"Hidden and quick",
         [](ScanProfile& p) { p.includeHidden = p.quickScan = true; },
         {"hidden files", "quick scan"},
         "Hidden and quick"},
        {"Top", [](ScanProfile& p) { p.includeSubfolders = false; }, {"top level only"}, "Top"},
    };
    for (const Row& row : rows) {
        ScanProfile p;
        // Words and custom name are independent: " Default " has neither, while "Photos" has both.
        p.name = row.name;
        row.change(p);
        EXPECT_EQ(ScanCoverage::profileWords(p), row.words) << row.name;
        EXPECT_EQ(ScanCoverage::customProfileName(p), row.custom) << row.name;
    }
}

}  // namespace
}  // namespace kel
