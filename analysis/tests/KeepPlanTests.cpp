// Keep plans made from reports, their validation and JSON.
#include <gtest/gtest.h>

#include "analysis/bin/KeepPlan.h"

namespace kel {
namespace {

using Member = DuplicateGroup::Member;

// Leaves the date and the file identity unset unless told otherwise, so an entry without seconds
// counts as undated to the date rules, and only its path and record ID tell it apart.
Member member(int64_t id, const char* path, std::optional<double> modified = {}) {
    Member m{id, FilePath(path), std::nullopt};
    if (modified) m.modified = TimePoint::fromReferenceSeconds(*modified);
    return m;
}

// Every group gets the same digest of 64 f's, so the tests tell groups apart by number and not by
// content.
DuplicateGroup group(int64_t number, int64_t size, std::vector<Member> members) {
    return DuplicateGroup{number, std::string(64, 'f'), size, std::move(members)};
}

TEST(KeepPlanTest, EmptyReportGivesEmptyPlan) {
    KeepPlan plan = DuplicateReport().keepPlan(KeepRule::newest);
    EXPECT_TRUE(plan.groups.empty());
    EXPECT_TRUE(plan.undecidedGroups.empty());
    EXPECT_EQ(plan.filesToRemove(), 0);
    EXPECT_EQ(plan.bytesFreed(), 0);
    EXPECT_NO_THROW(plan.validate());
}

TEST(KeepPlanTest, PlanFromReport) {
    DuplicateReport report;
    report.groups = {
        group(1, 100, {member(1, "/a/x", 10), member(2, "/b/x", 20), member(3, "/c/x", 5)}),
        group(2, 50, {member(4, "/a/y"), member(5, "/b/y")}),           // no dates
        group(3, 40, {member(6, "/a/z")}),                              // one member
        group(4, 30, {member(7, "/a/w", 1), member(8, "/b/w")}),        // one dated
        group(5, 20, {member(9, "/same", 1), member(10, "/same", 2)}),  // one path twice
        group(6, 10, {member(11, "/k", 3), member(12, "/k", 3), member(13, "/m", 1)}),
    };
    KeepPlan plan = report.keepPlan(KeepRule::newest);
    EXPECT_EQ(plan.rule, KeepRule::newest);
    // Groups 1, 4 and 6 make the plan. Group 2 has no date to decide by, group 3 has no second
    // member, and in group 5 both entries name the kept path, which leaves nothing to remove.
    ASSERT_EQ(plan.groups.size(), 3u);
    EXPECT_EQ(plan.groups[0].number, 1);
    EXPECT_EQ(plan.groups[0].keep.recordID, 2);
    ASSERT_EQ(plan.groups[0].remove.size(), 2u);
    // The removals follow the order of the report's members, with the kept one passed over.
    EXPECT_EQ(plan.groups[0].remove[0].recordID, 1);
    EXPECT_EQ(plan.groups[0].remove[1].recordID, 3);
    EXPECT_EQ(plan.groups[1].number, 4);
    // A dated member wins over an undated one, and the undated copy, record 8, is then removed.
    EXPECT_EQ(plan.groups[1].keep.recordID, 7);
    EXPECT_EQ(plan.groups[2].number, 6);
    // Records 11 and 12 tie on both date and path, so the earlier member is kept.
    EXPECT_EQ(plan.groups[2].keep.recordID, 11);
    ASSERT_EQ(plan.groups[2].remove.size(), 1u);  // the kept path's second entry stays
    EXPECT_EQ(plan.groups[2].remove[0].recordID, 13);
    // Groups 3 and 5 are left out silently: only a group whose rule could not choose is reported
    // as undecided.
    EXPECT_EQ(plan.undecidedGroups, std::vector<int64_t>{2});
    EXPECT_EQ(plan.filesToRemove(), 4);
    // Two removals of 100 bytes in group 1, one of 30 in group 4 and one of 10 in group 6 make
    // 240.
    EXPECT_EQ(plan.bytesFreed(), 200 + 30 + 10);
    EXPECT_NO_THROW(plan.validate());

    KeepPlan oldest = report.keepPlan(KeepRule::oldest);
    EXPECT_EQ(oldest.groups[0].keep.recordID, 3);
}

// Members that are one file (hard links) are never copies of each other:
// a link to the kept file stays, and links to one removed file free its
// size once.
TEST(KeepPlanTest, HardLinksFreeNothingTwice) {
    // The first number is 7 for every member, so the inode alone says which paths are one file.
    auto linked = [](Member m, uint64_t inode) {
        m.file = DuplicateGroup::FileIdentity{7, inode};
        return m;
    };
    DuplicateReport report;
    report.groups = {
        group(1, 100,
              {linked(member(1, "/a/kept", 30), 1), linked(member(2, "/a/kept-link", 20), 1),
               linked(member(3, "/b/copy", 10), 2), linked(member(4, "/b/copy-link", 10), 2),
               linked(member(5, "/c/other", 10), 3)})};
    // Five paths hold three distinct files. One has to stay, so two files of 100 bytes are waste.
    EXPECT_EQ(report.wastedBytes(), 200);
    EXPECT_EQ(report.duplicateFiles(), 3);
    KeepPlan plan = report.keepPlan(KeepRule::newest);
    ASSERT_EQ(plan.groups.size(), 1u);
    EXPECT_EQ(plan.groups[0].keep.recordID, 1);
    std::vector<int64_t> removed;
    for (const Member& m : plan.groups[0].remove) removed.push_back(m.recordID);
    // Record 2 shares inode 1 with the kept record 1. Removing it would free nothing, so it is
    // missing here.
    EXPECT_EQ(removed, (std::vector<int64_t>{3, 4, 5}));
    // This total counts paths while the bytes count files: records 3 and 4 are two removals but
    // free their 100 bytes once.
    EXPECT_EQ(plan.filesToRemove(), 3);
    EXPECT_EQ(plan.bytesFreed(), 200);
    EXPECT_EQ(plan.bytesFreed(), report.wastedBytes());
}

TEST(KeepPlanTest, ValidationNamesTheFirstUnsafeGroup) {
    KeepPlan plan;
    KeepPlan::Group fine{3, "d", 10, member(1, "/k"), {member(2, "/r")}};
    KeepPlan::Group samePath{
        7, "d", 10, member(3, "/kept"), {member(4, "/other"), member(5, "/kept")}};
    KeepPlan::Group sameID{8, "d", 10, member(6, "/kept2"), {member(6, "/elsewhere")}};
    // Both later groups are unsafe and the first is fine, so the message shows that checking goes
    // in list order and stops at group 7.
    plan.groups = {fine, samePath, sameID};
    try {
        plan.validate();
        FAIL();
    } catch (const BinError& e) {
        EXPECT_EQ(e.kind(), BinError::Kind::unsafePlan);
        EXPECT_EQ(e.message(), "group 7 would remove the copy it keeps");
        EXPECT_EQ(std::string(e.what()),
                  "Refusing an unsafe plan: group 7 would remove the copy it keeps");
    }
    // With group 7 gone, the only fault left is a record ID that is both kept and removed under
    // different paths.
    plan.groups = {fine, sameID};
    EXPECT_THROW(plan.validate(), BinError);
    // A canonically equivalent spelling of the kept path is the kept path.
    plan.groups = {{9, "d", 1, member(1, "/\xC3\xA9"), {member(2, "/e\xCC\x81")}}};
    // The bytes and the record IDs differ here, so only a comparison of normalised paths can catch
    // it.
    EXPECT_THROW(plan.validate(), BinError);
}

TEST(KeepPlanTest, JsonKeysAndReading) {
    KeepPlan plan;
    plan.rule = KeepRule::nearestTopFolder;
    // The kept member has a date and the removed one has none, which shows that a missing date
    // leaves its key out instead of writing null.
    plan.groups = {{2, "dd", 10, member(1, "/k", 1.5), {member(2, "/r")}}};
    plan.undecidedGroups = {5};
    EXPECT_EQ(
        plan.toJson().dump(),
        R"({"rule":"nearestTopFolder","filesToRemove":1,"bytesFreed":10,"groups":[{"number":2,)"
        R"("digest":"dd","fileSize":10,"keep":{"recordID":1,"path":"/k","modified":1.5},)"
        R"("remove":[{"recordID":2,"path":"/r"}]}],"undecidedGroups":[5]})");
    EXPECT_EQ(KeepPlan::fromJson(plan.toJson()), plan);

    KeepPlan read = KeepPlan::fromJson(
        parseJson(R"({"rule":"oldest","filesToRemove":99,"bytesFreed":99,"groups":[]})"));
    EXPECT_EQ(read.rule, KeepRule::oldest);
    EXPECT_TRUE(read.undecidedGroups.empty());
    // The totals in the text, 99 each, are not taken over: they are worked out from the groups,
    // and there are none.
    EXPECT_EQ(read.toJson()["filesToRemove"], 0);
    // Reading JSON takes the exact raw value only, unlike the lenient KeepRules::parse, which
    // accepts "Newest".
    EXPECT_THROW(KeepPlan::fromJson(parseJson(R"({"rule":"Newest","groups":[]})")), DecodingError);
    // The rule and the groups are both required, while a missing list of undecided groups reads as
    // empty.
    EXPECT_THROW(KeepPlan::fromJson(parseJson(R"({"groups":[]})")), DecodingError);
    EXPECT_THROW(KeepPlan::fromJson(parseJson(R"({"rule":"newest"})")), DecodingError);
    EXPECT_THROW(
        KeepPlan::Group::fromJson(parseJson(
            R"({"number":1,"digest":"d","fileSize":1,"keep":{"recordID":1,"path":"/a"}})")),
        DecodingError);
}

}  // namespace
}  // namespace kel
