// The Verify Files window's texts and decisions as tables: the checksums'
// summary, load errors, the wrong-folder thresholds, the permission
// notice, the save names, the status presentation and the cards' drop rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unicode/locid.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/verify/CardDrop.h"
#include "app/verify/VerifyStatusPresentation.h"
#include "app/verify/VerifyTexts.h"
#include "app/verify/tests/support/DropItems.h"
#include "app/verify/tests/support/EnglishLocale.h"
#include "app/window/WindowDrop.h"

namespace kel {
namespace {

using Status = VerifyResult::Status;

// Every expected text in these tables is English, with numbers grouped as in 1,234, so each test
// holds an EnglishLocale while it runs. gtest builds a new fixture object for each test, which
// gives every test its own.
class VerifyTextsTest : public ::testing::Test {
  private:
    testing::EnglishLocale english_;
};

// The summary joins up to four parts with a comma and a space: the file count, the algorithms, the
// origin and the skipped lines. A part with nothing to say leaves no stray comma, as in the row
// that gives just "0 files". The algorithms come out in a fixed order whatever order a row lists
// them in, because a std::set forgets it: {sha256, md5} reads "MD5, SHA-256".
TEST_F(VerifyTextsTest, ChecksumsSummary) {
    using A = ChecksumAlgorithm;
    struct Row {
        int64_t entries;
        std::set<ChecksumAlgorithm> algorithms;
        std::optional<std::string> origin;
        int64_t skipped;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {1, {A::sha256}, std::nullopt, 0, "1 file, SHA-256"},
        {12, {A::sha256, A::md5}, "from an export", 0, "12 files, MD5, SHA-256, from an export"},
        {1234,
         {A::sha512, A::sha1},
         "BagIt",
         1,
         "1,234 files, SHA-1, SHA-512, BagIt, 1 line skipped"},
        {3,
         {A::md5},
         "scanned Today at 10:42",
         2,
         "3 files, MD5, scanned Today at 10:42, 2 lines skipped"},
        {0, {}, std::nullopt, 0, "0 files"},
        {2, {A::sha256}, std::nullopt, 1500, "2 files, SHA-256, 1,500 lines skipped"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(checksumsSummaryText(row.entries, row.algorithms, row.origin, row.skipped),
                  row.expected);
    // These are the origins the summary takes as its third part. The two plain checksum formats
    // give nullopt, so such a file's summary ends after the algorithms unless lines were skipped.
    EXPECT_EQ(fileOriginText(Manifest::Format::bagit), "BagIt");
    EXPECT_EQ(fileOriginText(Manifest::Format::csv), "from an export");
    EXPECT_EQ(fileOriginText(Manifest::Format::json), "from an export");
    EXPECT_EQ(fileOriginText(Manifest::Format::coreutils), std::nullopt);
    EXPECT_EQ(fileOriginText(Manifest::Format::bsd), std::nullopt);
}

TEST_F(VerifyTextsTest, LoadErrors) {
    // The generic parameter keeps the argument's exact type, and make_exception_ptr stores a copy
    // of that type. A parameter of type std::exception would slice ReadError down to its base, and
    // the function could no longer tell the two kinds of error apart.
    auto text = [](auto error) { return checksumsReadErrorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(Manifest::ReadError::unreadable("sums.sha256")),
              "\u201Csums.sha256\u201D couldn\u2019t be read.");
    EXPECT_EQ(text(Manifest::ReadError::noChecksums("notes.txt")),
              "\u201Cnotes.txt\u201D has no checksums Kelvane can read.");
    // An exception of another type shows its own message unchanged, without the file name or the
    // curly quotes.
    EXPECT_EQ(text(std::runtime_error("The list isn't in the library.")),
              "The list isn't in the library.");
}

// The limit is tested on the raw fraction, not on the rounded percentage: 0.196 is shown as 20%
// and still warns, while 0.2 itself gives no text. Below the limit the wording depends on the
// rounded number: 0.004 rounds to 0 and becomes "None", and 0.125 is 12.5%, which goes up to 13.
TEST_F(VerifyTextsTest, WrongFolderThresholds) {
    const FilePath folder("/media/Backup");
    struct Row {
        double fraction;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows = {
        {0.196,
         "Only about 20% of the files are in \u201C"
         "Backup\u201D."},
        {0.2, std::nullopt},
        {0.25, std::nullopt},
        {1.0, std::nullopt},
        {0.004,
         "None of the files are in \u201C"
         "Backup\u201D."},
        {0.0,
         "None of the files are in \u201C"
         "Backup\u201D."},
        {0.005,
         "Only about 1% of the files are in \u201C"
         "Backup\u201D."},  // half up
        {0.125,
         "Only about 13% of the files are in \u201C"
         "Backup\u201D."},
    };
    for (const Row& row : rows) EXPECT_EQ(wrongFolderText(row.fraction, folder), row.expected);
}

TEST_F(VerifyTextsTest, PermissionProblems) {
    struct Row {
        std::string problem;
        bool refused;
    };
    // Each strerror text is copied into the row's std::string at once, because a later strerror
    // call may overwrite the buffer it returned. The handwritten rows show that case doesn't
    // matter and that the phrase may follow other text, such as "open: ".
    const std::vector<Row> rows = {
        {std::strerror(EACCES), true},
        {std::strerror(EPERM), true},
        {"PERMISSION DENIED", true},
        {"open: Operation not permitted", true},
        {std::strerror(ENOENT), false},
        {std::strerror(EIO), false},
        {"The path lies outside the verified folder.", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isPermissionProblem(row.problem), row.refused) << row.problem;
    EXPECT_EQ(
        refusedFolderText(FilePath("/home/u/Photos")),
        "Kelvane isn\u2019t allowed to read \u201CPhotos\u201D. Its permissions don\u2019t let "
        "you read its files.");
}

// Whether a result counts as refused: unreadable items as many as files
// read, one of them for its permissions.
TEST_F(VerifyTextsTest, RefusedRuns) {
    // Paths are numbered by position (f0, f1), so no two items share one, and an empty problem
    // string leaves the item's problem unset. The number of files read is a separate argument,
    // since the rule compares it with the unreadable items.
    auto result = [](std::vector<std::pair<Status, std::string>> items, int64_t filesRead) {
        std::vector<VerifyItem> made;
        for (auto& [status, problem] : items) {
            VerifyItem item;
            item.path = "f" + std::to_string(made.size());
            item.status = status;
            if (!problem.empty()) item.problem = problem;
            made.push_back(item);
        }
        return VerifyResult(Manifest(), FilePath("/f"), VerifyItems(made), filesRead, 0,
                            TimePoint(), TimePoint(), false);
    };
    // Kept as a std::string because the EIO calls below may reuse strerror's buffer.
    const std::string denied = std::strerror(EACCES);
    EXPECT_TRUE(runWasRefused(result({{Status::unreadable, denied}}, 1)));
    EXPECT_TRUE(runWasRefused(
        result({{Status::unreadable, std::strerror(EIO)}, {Status::unreadable, denied}}, 2)));
    // One unreadable item against two files read is too few, even though its problem is a
    // permission one.
    EXPECT_FALSE(runWasRefused(result({{Status::unreadable, denied}, {Status::ok, ""}}, 2)));
    EXPECT_FALSE(runWasRefused(result({{Status::unreadable, std::strerror(EIO)}}, 1)));
    // With no items the counts agree, 0 and 0, but no item has a permission problem, so an empty
    // run isn't refused.
    EXPECT_FALSE(runWasRefused(result({}, 0)));
}

TEST_F(VerifyTextsTest, SaveNames) {
    const FilePath photos("/home/u/Photos");
    EXPECT_EQ(reportFileName(photos), "Verify Photos.csv");
    EXPECT_EQ(checksumFileName(photos, ChecksumAlgorithm::sha256), "Photos.sha256");
    EXPECT_EQ(checksumFileName(photos, ChecksumAlgorithm::md5), "Photos.md5");
    // With no folder, or with the root, which has no last part to use as a name, the file is
    // called "Files".
    EXPECT_EQ(checksumFileName(std::nullopt, ChecksumAlgorithm::sha1), "Files.sha1");
    EXPECT_EQ(checksumFileName(FilePath("/"), ChecksumAlgorithm::sha512), "Files.sha512");
    // The command named in the message follows the algorithm, so that it fits the file being
    // saved.
    EXPECT_EQ(checksumFileMessage(ChecksumAlgorithm::sha256),
              "A checksum file that Kelvane, sha256sum -c and other tools can check later.");
    EXPECT_EQ(checksumFileMessage(ChecksumAlgorithm::md5),
              "A checksum file that Kelvane, md5sum -c and other tools can check later.");
    EXPECT_EQ(saveFailedText(FilePath("/ro/Photos.sha256"), "Permission denied"),
              "\u201CPhotos.sha256\u201D couldn\u2019t be saved: Permission denied");
}

TEST_F(VerifyTextsTest, StatusPresentation) {
    struct Row {
        Status status;
        const char* name;
        const char* symbol;
        const char* description;
    };
    const std::vector<Row> rows = {
        {Status::ok, "OK", "checkmark.circle.fill", "Same checksum as saved"},
        {Status::changed, "Changed", "exclamationmark.circle.fill",
         "Its contents changed, or went bad, since the checksum was saved"},
        {Status::missing, "Missing", "minus.circle.fill",
         "Has a checksum, but isn\u2019t in the folder"},
        {Status::newFile, "New", "plus.circle.fill", "In the folder, with no checksum saved"},
        {Status::unreadable, "Unreadable", "questionmark.circle.fill",
         "There, but it couldn\u2019t be read"},
    };
    for (const Row& row : rows) {
        const VerifyStatusPresentation& p = statusPresentation(row.status);
        EXPECT_EQ(p.name, row.name);
        EXPECT_EQ(p.symbol, row.symbol);
        EXPECT_EQ(p.description, row.description);
    }
    // Unreadable has a presentation above but no place in the legend. The order of the array is
    // part of the check.
    EXPECT_EQ(kLegendStatuses, (std::array<Status, 4>{Status::ok, Status::changed, Status::missing,
                                                      Status::newFile}));
}

// The drop rule of the two cards, from the drop's text/uri-list.
TEST(VerifyCardDrop, FirstLocalItemDecides) {
    // Declared first because the names below are references into it and must not outlive it.
    const testing::DropItems items;
    const FilePath &plain = items.plain, &bag = items.bag, &sums = items.sums;
    auto url = &testing::DropItems::url;
    const testing::TempTree& tree = items.tree;
    // An expected nullopt means that the card refuses the drop. The bag is the one item both cards
    // take; the plain folder suits only the folder card, and the checksum file only the file card.
    struct Row {
        std::string uriList;
        CardAccepts accepts;
        std::optional<FilePath> expected;
    };
    const std::vector<Row> rows = {
        // A folder then a file: the folder decides, and a file card refuses it.
        {url(plain) + "\r\n" + url(sums) + "\r\n", CardAccepts::file, std::nullopt},
        // A web address then a file: the file decides.
        {"https://example.com/sums.sha256\r\n" + url(sums) + "\r\n", CardAccepts::file, sums},
        {url(bag) + "\r\n", CardAccepts::file, bag},
        {url(plain) + "\r\n", CardAccepts::file, std::nullopt},
        {url(sums) + "\r\n", CardAccepts::folder, std::nullopt},
        {url(plain) + "\r\n", CardAccepts::folder, plain},
        {url(bag) + "\r\n", CardAccepts::folder, bag},
        // An item that can't be examined counts as a file.
        {url(tree.path("gone.md5")) + "\r\n", CardAccepts::file, tree.path("gone.md5")},
        {url(tree.path("gone.md5")) + "\r\n", CardAccepts::folder, std::nullopt},
        {"https://example.com/\r\n", CardAccepts::file, std::nullopt},
    };
    // The choice rests on the first local path alone and doesn't search on for one that would fit.
    // For plain then sums, the file card looks at plain and refuses, although sums by itself would
    // be accepted.
    for (const Row& row : rows)
        EXPECT_EQ(cardDropChoice(localPathsFromUriList(row.uriList), row.accepts), row.expected)
            << row.uriList;
}

}  // namespace
}  // namespace kel
