// The report's derived values, order, JSON and annotate().
#include <gtest/gtest.h>

#include "analysis/duplicates/DuplicateReport.h"

namespace kel {
namespace {

using Member = DuplicateGroup::Member;

// Groups are built in memory, without files or hashing, and passed to the sorting, counting, JSON
// and annotation code. groupOf() numbers its members' record IDs upwards from firstID and leaves
// their dates and file identities unset, so tests add just what they check. Group numbers are set
// by sortAndNumberGroups() or by hand, and annotate() then writes them into the records whose IDs
// match a member.
DuplicateGroup groupOf(int64_t size, std::vector<std::string> paths, int64_t firstID = 1) {
    DuplicateGroup g;
    // The same digest in each group leaves waste and path to decide the order.
    g.digest = std::string(64, 'a');
    g.fileSize = size;
    for (const std::string& p : paths) g.members.push_back({firstID++, FilePath(p), std::nullopt});
    return g;
}

TEST(DuplicateReportTest, DerivedValuesAndReportOrder) {
    std::vector<DuplicateGroup> groups{groupOf(1000, {"/a/1", "/a/2", "/a/3"}),
                                       groupOf(5000, {"/b/1", "/b/2"}, 10)};
    // One copy is kept, so three files of 1000 bytes waste 1000 × (3 − 1) = 2000.
    EXPECT_EQ(groups[0].wastedBytes(), 2000);
    sortAndNumberGroups(groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].fileSize, 5000);
    EXPECT_EQ(groups[0].number, 1);
    EXPECT_EQ(groups[1].number, 2);
    DuplicateReport report{groups, {}};
    EXPECT_EQ(report.duplicateFiles(), 5);
    // 5000 × 1 from the first group and 1000 × 2 from the second.
    EXPECT_EQ(report.wastedBytes(), 7000);
    EXPECT_EQ(report.groupCount(), 2);
    EXPECT_EQ(groupOf(100, {"/x"}).wastedBytes(), 0);
}

// Hard links to one file are one file: the sizes to free and the file count
// take each file once; members whose file is unknown count each.
TEST(DuplicateReportTest, HardLinksCountOnce) {
    struct Case {
        std::vector<std::optional<uint64_t>> inodes;  // per member, on device 1
        int64_t distinct;
        int64_t wasted;  // of 10-byte files
        std::vector<bool> linksToEarlier;
    };
    // Inodes 1, 2, 1, 2 are two files, so 10 × (2 − 1) = 10 bytes are wasted, and members 2 and 3
    // link to members 0 and 1. Two unknown members are not taken for links to each other: with
    // inode 1 they make three files and waste 20.
    const Case cases[] = {
        {{1, 2, 3}, 3, 20, {false, false, false}},
        {{1, 1, 2}, 2, 10, {false, true, false}},
        {{1, 1}, 1, 0, {false, true}},
        {{1, 2, 1, 2}, 2, 10, {false, false, true, true}},
        {{std::nullopt, std::nullopt, 1}, 3, 20, {false, false, false}},
    };
    for (const Case& c : cases) {
        // The members share one path, so telling them apart must rest on the file identity and not
        // on the name.
        DuplicateGroup g = groupOf(10, std::vector<std::string>(c.inodes.size(), "/p"));
        for (size_t i = 0; i < c.inodes.size(); ++i)
            if (c.inodes[i]) g.members[i].file = DuplicateGroup::FileIdentity{1, *c.inodes[i]};
        EXPECT_EQ(g.distinctFiles(), c.distinct);
        EXPECT_EQ(g.wastedBytes(), c.wasted);
        DuplicateReport report{{g}, {}};
        EXPECT_EQ(report.duplicateFiles(), c.distinct);
        EXPECT_EQ(report.wastedBytes(), c.wasted);
        for (size_t i = 0; i < c.inodes.size(); ++i)
            EXPECT_EQ(g.linksToEarlierMember(i), c.linksToEarlier[i]) << i;
    }
    // The file travels with the member in JSON.
    Member m{3, FilePath("/x"), std::nullopt, DuplicateGroup::FileIdentity{66306, 1u << 31}};
    // Inode 1u << 31 is 2147483648, one more than a signed 32-bit integer holds, so a field of
    // that type would break the round trip below.
    EXPECT_EQ(m.toJson()["device"], 66306);
    EXPECT_EQ(Member::fromJson(m.toJson()), m);
}

TEST(DuplicateReportTest, OrderTable) {
    struct Case {
        std::vector<DuplicateGroup> groups;
        std::vector<std::string> expectedFirstPaths;
    };
    // With 10-byte files, two members waste 10 and three waste 20, which is why the "/c" group
    // comes before "/a".
    const Case cases[] = {
        // Equal waste: by the first member's path.
        {{groupOf(10, {"/z", "/z2"}), groupOf(10, {"/a", "/a2"})}, {"/a", "/z"}},
        // Canonically composed before comparing: "é" composed and decomposed sort alike,
        // so the stable order holds.
        {{groupOf(10, {"/e\xCC\x81", "/q"}), groupOf(10, {"/\xC3\xA9", "/r"})},
         {"/e\xCC\x81", "/\xC3\xA9"}},
        // Waste first, path second.
        {{groupOf(10, {"/a", "/b"}), groupOf(10, {"/c", "/d", "/e"})}, {"/c", "/a"}},
        // Scalar order, not locale order: "B" before "a".
        {{groupOf(10, {"/a", "/a2"}), groupOf(10, {"/B", "/B2"})}, {"/B", "/a"}},
    };
    for (const Case& c : cases) {
        std::vector<DuplicateGroup> groups = c.groups;
        sortAndNumberGroups(groups);
        ASSERT_EQ(groups.size(), c.expectedFirstPaths.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].members[0].path.bytes(), c.expectedFirstPaths[i]);
            // Numbers follow the sorted order and start at 1, not 0.
            EXPECT_EQ(groups[i].number, int64_t(i + 1));
        }
    }
}

TEST(DuplicateReportTest, MembersSortByPathStably) {
    std::vector<Member> members{{1, FilePath("/b"), std::nullopt},
                                {2, FilePath("/a"), std::nullopt},
                                {3, FilePath("/b"), std::nullopt}};
    // Records 1 and 3 share "/b" and must keep their input order behind "/a", which gives 2, 1, 3.
    sortMembersByPath(members);
    EXPECT_EQ(members[0].recordID, 2);
    EXPECT_EQ(members[1].recordID, 1);
    EXPECT_EQ(members[2].recordID, 3);
}

TEST(DuplicateReportTest, JsonKeysInOrderAndRoundTrip) {
    DuplicateGroup g = groupOf(1000, {"/a/1", "/a/2"});
    g.number = 1;
    // Just the first member gets a date; the second one's JSON must leave out the "modified" key
    // rather than write a null.
    g.members[0].modified = TimePoint::fromReferenceSeconds(12.5);
    DuplicateReport report;
    report.groups.push_back(g);
    report.stats.filesConsidered = 10;
    report.stats.repeatedPaths = 1;
    report.stats.sizeCandidates = 4;
    report.stats.partialHashed = 4;
    report.stats.fullHashed = 2;
    report.stats.bytesRead = 3000;
    report.stats.unreadable = {FilePath("/gone")};
    report.stats.seconds = 0.25;
    Json j = report.toJson();
    // Comparing the dumped text pins the order of the keys as well as the values. The derived
    // counts are written too: two files of 1000 bytes give a wastedBytes of 1000 in both the group
    // and the report.
    EXPECT_EQ(j.dump(),
              "{\"groupCount\":1,\"duplicateFiles\":2,\"wastedBytes\":1000,\"groups\":[{\"number\":"
              "1,\"digest\":\"" +
                  std::string(64, 'a') +
                  "\",\"fileSize\":1000,\"members\":[{\"recordID\":1,\"path\":\"/a/1\","
                  "\"modified\":12.5},{\"recordID\":2,\"path\":\"/a/2\"}],\"wastedBytes\":1000}],"
                  "\"stats\":{\"filesConsidered\":10,\"repeatedPaths\":1,\"sizeCandidates\":4,"
                  "\"partialHashed\":4,\"fullHashed\":2,\"bytesRead\":3000,\"unreadable\":[\"/"
                  "gone\"],\"seconds\":0.25}}");
    EXPECT_EQ(DuplicateReport::fromJson(j), report);
}

TEST(DuplicateReportTest, DecodingRules) {
    // No stats: empty statistics; derived keys ignored.
    Json j = parseJson(
        R"({"groupCount":99,"wastedBytes":5,"groups":[{"number":3,"digest":"d","fileSize":7,)"
        R"("wastedBytes":1,"members":[{"recordID":4,"path":"/p"}]}]})");
    DuplicateReport r = DuplicateReport::fromJson(j);
    EXPECT_EQ(r.stats, DuplicateReport::Stats());
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].number, 3);
    EXPECT_FALSE(r.groups[0].members[0].modified.has_value());
    // The input claims 5 wasted bytes for the report and 1 for the group, but a single 7-byte
    // member wastes 7 × 0 = 0, so the output is computed afresh.
    EXPECT_EQ(r.toJson()["wastedBytes"], 0);
    // No groups: fails.
    EXPECT_THROW(DuplicateReport::fromJson(parseJson(R"({"stats":{}})")), DecodingError);
    // A member needs its path.
    EXPECT_THROW(DuplicateGroup::Member::fromJson(parseJson(R"({"recordID":1})")), DecodingError);
    // Stats need every key.
    EXPECT_THROW(DuplicateReport::Stats::fromJson(parseJson(R"({"filesConsidered":1})")),
                 DecodingError);
}

TEST(DuplicateReportTest, EqualityCoversSeconds) {
    DuplicateReport a, b;
    b.stats.seconds = 1;
    EXPECT_NE(a, b);
    // Seconds start at 0, so setting them back makes the reports equal again.
    b.stats.seconds = 0;
    EXPECT_EQ(a, b);
}

TEST(DuplicateReportTest, AnnotateSetsAndRemovesGroupCells) {
    DuplicateGroup first = groupOf(10, {"/a", "/b"}, 1);
    first.number = 1;
    DuplicateGroup second = groupOf(10, {"/c", "/d"}, 2);  // ids 2 and 3: 2 is in both
    second.number = 2;
    DuplicateReport report{{first, second}, {}};
    std::vector<FileRecord> records(4);
    for (int i = 0; i < 4; ++i) records[i].id = i + 1;
    // Record 4 is in neither group; its old 9 must be removed, or it would point to a group of an
    // earlier run.
    records[3].setValue(ColumnID::duplicateGroup, CellValue::integer(9));
    report.annotate(records);
    EXPECT_EQ(records[0].value(ColumnID::duplicateGroup)->intValue(), 1);
    // For a record in two groups the later group in the report wins.
    EXPECT_EQ(records[1].value(ColumnID::duplicateGroup)->intValue(), 2);
    EXPECT_EQ(records[2].value(ColumnID::duplicateGroup)->intValue(), 2);
    EXPECT_FALSE(records[3].value(ColumnID::duplicateGroup).has_value());

    DuplicateReport none;
    // A report without groups still clears the cells that the first annotate() set.
    none.annotate(records);
    for (const FileRecord& r : records) EXPECT_FALSE(r.value(ColumnID::duplicateGroup));
}

}  // namespace
}  // namespace kel
