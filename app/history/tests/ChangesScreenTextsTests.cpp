// The changes screen's summary texts: the status line's three forms, the
// notices and the cards.
#include <gtest/gtest.h>

#include "app/history/ChangesScreenTexts.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

DiffSummary summaryWith(std::vector<std::pair<ChangeType, ChangeTotals>> totals) {
    DiffSummary summary;
    for (auto& [type, t] : totals) summary.totals[type] = t;
    summary.baseBytes = 100;
    summary.targetBytes = 120;
    return summary;
}

TEST(ChangesScreenTexts, CountLine) {
    ValueFormatter::shared().setSizeUnit(SizeUnit::bytes);
    EXPECT_EQ(changesCountText(summaryWith({}), 0), "No changes, 120 bytes");
    EXPECT_EQ(changesCountText(summaryWith({{ChangeType::added, {1, 20, 20}}}), 1),
              "1 change, 100 bytes to 120 bytes");
    DiffSummary three =
        summaryWith({{ChangeType::added, {2, 20, 20}}, {ChangeType::removed, {1, 0, 0}}});
    EXPECT_EQ(changesCountText(three, 2), "2 of 3 changes shown, 100 bytes to 120 bytes");
    ValueFormatter::shared().setSizeUnit(SizeUnit::automatic);
}

// Two local scans on a volume without a UUID: the moves notice says so,
// in the command line's sentence, and names no older scans or network drive.
TEST(ChangesScreenTexts, TheMovesNoticeNamesAVolumeWithoutUUID) {
    DiffSummary summary = summaryWith({{ChangeType::added, {1, 0, 0}}});
    summary.warnings = {DiffWarning::of(DiffWarning::Kind::noFileIdentity)};
    struct Row {
        std::optional<std::string> root;
        std::string notice;
    };
    const Row rows[] = {
        {std::nullopt,
         "Moved files can't be recognized by identity in these scans (older scans or a network "
         "drive), so some moves show as removed and added."},
        {"/home/me/Photos",
         "Moved files can't be recognized by identity: the volume of “Photos” has no "
         "UUID, so some moves show as removed and added."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(changesNotices(summary, row.root), std::vector<std::string>{row.notice});
}

TEST(ChangesScreenTexts, NoticesAndCards) {
    DiffSummary summary = summaryWith({{ChangeType::modified, {3, 0, 0}}});
    summary.modifiedContent = 2;
    summary.warnings = {DiffWarning::of(DiffWarning::Kind::noChecksums),
                        DiffWarning::unreadableFolders(2, 0)};
    EXPECT_EQ(changesNotices(summary),
              (std::vector<std::string>{"Some folders couldn't be read (2 in the older scan, 0 in "
                                        "the newer). Their files show as unknown."}));
    std::vector<ChangeCard> cards = changeCards(summary);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[2].help,
              "Same path, different size or date. 2 with changed content. Without checksums, a "
              "touched file can't be told from a changed one.");
    summary.totals[ChangeType::unknown] = {1, 0, 0};
    cards = changeCards(summary);
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(changeCardDetail(ChangeType::unknown, {1, 0, 0}), "not compared");
    EXPECT_EQ(changeCardDetail(ChangeType::added, {}), "same size");
    EXPECT_EQ(changeCardAccessibleLabel(cards[0], {12, 0, 0}), "Added, 12, 0 KB");
}

}  // namespace
}  // namespace kel
