// The compact item list of a verification: every item reads back equal to
// what was added, whatever its texts hold, and reordering moves whole items.
#include <gtest/gtest.h>

#include "analysis/tests/ManifestTestSupport.h"
#include "analysis/verify/VerifyItems.h"

namespace kel {
namespace {

using testing::hexOf;
using Status = VerifyStatus;

// Builds one expected item from its fields, with nullopt for a field the item lacks; an empty
// string is a different value, and the tests rely on the two staying apart. The texts come in by
// value and are moved into the item, so literals, temporaries and copies can all be passed. Only
// the algorithm has a default, since most cases use sha256.
VerifyItem itemOf(std::string path, Status status, std::optional<std::string> expected,
                  std::optional<std::string> actual, std::optional<int64_t> size,
                  std::optional<std::string> problem,
                  ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256) {
    VerifyItem item;
    item.path = std::move(path);
    item.status = status;
    item.algorithm = algorithm;
    item.expected = std::move(expected);
    item.actual = std::move(actual);
    item.size = size;
    item.problem = std::move(problem);
    return item;
}

// Hashes that pack to binary and texts that must be kept as they are.
std::vector<VerifyItem> assortedItems() {
    using std::nullopt;
    // The cases go in pairs of easy and awkward: whole hex digests beside an odd count of digits
    // ("abc"), capitals ("ABCDEF"), non-hex ("zz", "0g") and empty texts, and equal as well as
    // differing expected and actual. Sizes run from -1 through 0 to 2^62, and one problem text
    // occurs twice in a row. The path with a NUL inside needs its explicit length of 7, because a
    // plain literal would end at the NUL after 5 characters.
    return {
        itemOf("ok.txt", Status::ok, hexOf(64, 'e'), hexOf(64, 'e'), 12, nullopt),
        itemOf("md5", Status::changed, hexOf(32, '0'), "0123456789abcdef0123456789abcdef", 0,
               nullopt, ChecksumAlgorithm::md5),
        itemOf("sha512", Status::missing, hexOf(128, 'f'), nullopt, nullopt, nullopt,
               ChecksumAlgorithm::sha512),
        itemOf("new", Status::newFile, nullopt, hexOf(40, '9'), 7, nullopt,
               ChecksumAlgorithm::sha1),
        itemOf("denied", Status::unreadable, hexOf(64, 'a'), nullopt, -1, "Permission denied"),
        itemOf("again", Status::unreadable, nullopt, nullopt, 3, "Permission denied"),
        itemOf("other", Status::unreadable, "", nullopt, nullopt, ""),
        itemOf("upper", Status::missing, "ABCDEF", nullopt, nullopt, nullopt),
        itemOf("odd", Status::missing, "abc", nullopt, nullopt, nullopt),
        itemOf("not hex", Status::changed, "zz", "0g", 5, nullopt),
        itemOf("same, not hex", Status::ok, "ZZ", "ZZ", 2, nullopt),
        itemOf("same, empty", Status::ok, "", "", 0, nullopt),
        itemOf("", Status::missing, "00", nullopt, nullopt, nullopt),
        itemOf(std::string("caf\xe9\n\0x", 7), Status::ok, "00ff", "00ff", int64_t(1) << 62,
               nullopt),
        itemOf("a,\"b\"", Status::unreadable, hexOf(64, 'b'), nullopt, 1, "say \"no\""),
    };
}

// Fills one list item by item and converts another from the whole vector, then puts both through
// the same checks, so the two ways of building must agree.
TEST(VerifyItems, EveryItemReadsBackAsAdded) {
    const std::vector<VerifyItem> items = assortedItems();
    VerifyItems added;
    for (const VerifyItem& item : items) added.add(item);
    const VerifyItems converted(items);
    for (const VerifyItems* list : std::initializer_list<const VerifyItems*>{&added, &converted}) {
        ASSERT_EQ(list->size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].path);
            EXPECT_EQ((*list)[i], items[i]);
            EXPECT_EQ(list->path(i), items[i].path);
            EXPECT_EQ(list->status(i), items[i].status);
        }
        // Iteration is checked apart from indexing; i counts the steps, so a loop that ends early
        // fails the comparison after it.
        size_t i = 0;
        for (const VerifyItem& item : *list) EXPECT_EQ(item, items[i++]);
        EXPECT_EQ(i, items.size());
    }
}

TEST(VerifyItems, AddingFromTextsReleasesThem) {
    VerifyItems items;
    // The 40 characters are meant to exceed a string's inline buffer. With a short path the
    // capacity would equal that of an empty string from the start, and the check below would prove
    // nothing.
    std::string path = "a/long/path/that/is/kept/on/the/heap.txt";
    std::string hash = hexOf(64, 'c');
    items.add(path, Status::missing, ChecksumAlgorithm::sha256, &hash, std::nullopt, std::nullopt,
              std::nullopt);
    // Equal capacity to a fresh string means the heap buffer is gone, which a mere clear() would
    // not generally show, as it tends to keep the capacity.
    EXPECT_EQ(path.capacity(), std::string().capacity());
    EXPECT_EQ(hash.capacity(), std::string().capacity());
    EXPECT_EQ(items[0], itemOf("a/long/path/that/is/kept/on/the/heap.txt", Status::missing,
                               hexOf(64, 'c'), std::nullopt, std::nullopt, std::nullopt));
}

TEST(VerifyItems, ReorderMovesWholeItems) {
    const std::vector<VerifyItem> items = assortedItems();
    VerifyItems list(items);
    std::vector<uint32_t> from(items.size());
    // A permutation while the count (15 items) is no multiple of 7.
    ASSERT_NE(from.size() % 7, 0u);
    // Multiplying by 7 scatters neighbours: for 15 items the sequence starts 3, 10, 2, 9, 1, 8, 0,
    // and each index turns up once.
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t((i * 7 + 3) % from.size());
    // The comparison reads this copy, so it does not depend on what reorder leaves in from.
    const std::vector<uint32_t> order = from;
    list.reorder(from);
    // from[i] names the old place of the item that ends up at i, not the new place of item i:
    // list[0] must be the former items[3].
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(list[i], items[order[i]]) << i;
}

// An entry's item reads the entry's texts, before and after the list takes
// them over, and a changed file's digest is kept beside its own copy.
TEST(VerifyItems, ItemsOfEntriesReadTheEntriesTexts) {
    using std::nullopt;
    struct EntryCase {
        std::string path;
        ChecksumAlgorithm algorithm;
        std::string hash;  // as listed
        Status status;
        std::optional<std::string> actual;
        std::optional<int64_t> size;
        std::optional<std::string> problem;
    };
    const std::vector<EntryCase> cases = {
        {"ok.txt", ChecksumAlgorithm::sha256, hexOf(64, 'e'), Status::ok, hexOf(64, 'e'), 12,
         nullopt},
        {"UPPER", ChecksumAlgorithm::md5, std::string(32, 'D'), Status::ok, hexOf(32, 'd'), 1,
         nullopt},
        {"changed", ChecksumAlgorithm::sha1, hexOf(40, '1'), Status::changed, hexOf(40, '2'), 3,
         nullopt},
        {"gone", ChecksumAlgorithm::sha512, hexOf(128, 'f'), Status::missing, nullopt, nullopt,
         nullopt},
        {"not hex", ChecksumAlgorithm::sha256, "zz", Status::ok, "zz", 2, nullopt},
        {"odd", ChecksumAlgorithm::sha256, "abc", Status::changed, "abd", 2, nullopt},
        {"../out", ChecksumAlgorithm::sha256, hexOf(64, 'b'), Status::unreadable, nullopt, nullopt,
         "The path lies outside the verified folder."},
        {std::string("caf\xe9\n\0x", 7), ChecksumAlgorithm::sha256, "00ff", Status::unreadable,
         nullopt, 5, "Permission denied"},
    };
    ManifestEntries entries;
    std::vector<VerifyItem> wanted;
    for (const EntryCase& c : cases) {
        entries.add(c.path, c.algorithm, c.hash);
        // The expected hash is taken from the entry as it reads back, not from the case, so the
        // test asks only that item and entry agree, for instance on the capitals of "UPPER".
        const ManifestEntry entry = entries[entries.size() - 1];
        wanted.push_back(
            itemOf(entry.path, c.status, entry.hash, c.actual, c.size, c.problem, c.algorithm));
    }
    const VerifyItem newFile = itemOf("new", Status::newFile, nullopt, hexOf(64, '9'), 7, nullopt);

    VerifyItems items;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::optional<std::string_view> actual, problem;
        if (cases[i].actual) actual = *cases[i].actual;
        if (cases[i].problem) problem = *cases[i].problem;
        items.addListed(entries, i, cases[i].status, actual, cases[i].size, problem);
        // An item with texts of its own goes in after three listed ones, so from here on item and
        // entry indexes differ: entry 3, "gone", becomes item 4. The insert at begin() + 3 below
        // must follow if this place changes.
        if (i == 2) items.add(newFile);
    }
    wanted.insert(wanted.begin() + 3, newFile);
    // A failed ASSERT_EQ leaves only this lambda, not the test. It reads wanted by reference, so
    // one list of expected items serves each stage.
    auto expectWanted = [&](const VerifyItems& list) {
        ASSERT_EQ(list.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            SCOPED_TRACE(wanted[i].path);
            EXPECT_EQ(list[i], wanted[i]);
            EXPECT_EQ(list.path(i), wanted[i].path);
        }
    };
    expectWanted(items);
    // Copies the list while the texts still belong to entries; the copy made after adoptTexts is
    // checked separately.
    expectWanted(VerifyItems(items));

    items.adoptTexts(entries);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(entries.texts().empty());
    expectWanted(items);
    // Emptying the original after copying shows that the copy reads its texts without help from
    // the list it came from.
    const VerifyItems copyAfter = items;
    items = {};
    expectWanted(copyAfter);

    VerifyItems reordered = copyAfter;
    std::vector<uint32_t> from(wanted.size());
    // Reverses the list: with 9 items, from runs 8, 7, down to 0.
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(from.size() - 1 - i);
    reordered.reorder(from);
    for (size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(reordered[i], wanted[wanted.size() - 1 - i]) << i;
}

// An item gets the outcome of its check where it is: every item, lent by
// entries or not, reads back with its own path, algorithm and saved hash
// and the outcome last given, a digest equal to the saved hash or not;
// truncating keeps the first items as they were.
TEST(VerifyItems, AnOutcomeReplacesTheOneTheItemHad) {
    using std::nullopt;
    const std::vector<VerifyItem> assorted = assortedItems();
    ManifestEntries entries;
    // Items without an expected hash are listed with an empty one, so the lent list starts from
    // other saved hashes than the added list does.
    for (const VerifyItem& item : assorted)
        entries.add(item.path, item.algorithm, item.expected.value_or(""));
    VerifyItems lent;
    std::vector<VerifyItem> lentBase;
    for (size_t i = 0; i < entries.size(); ++i) {
        lent.addListed(entries, i, Status::missing, nullopt, nullopt, nullopt);
        // Has to be read before adoptTexts below, which leaves entries empty.
        const ManifestEntry entry = entries[i];
        lentBase.push_back(itemOf(entry.path, Status::missing, entry.hash, nullopt, nullopt,
                                  nullopt, entry.algorithm));
    }
    lent.adoptTexts(entries);
    // The outcome of kind `kind` for `item`.
    auto outcomeFor = [](const VerifyItem& item, size_t kind) {
        // Starting from a copy keeps path, algorithm and saved hash; clearing the other fields
        // means a kind that sets no size or problem expects none, even if an earlier round gave
        // one.
        VerifyItem out = item;
        out.actual = nullopt;
        out.size = nullopt;
        out.problem = nullopt;
        switch (kind % 5) {
            case 0:
                out.status = Status::ok;
                // The digest equals the saved hash where there is one; "new" and "again" in the
                // added list have none and get a digest with nothing to match.
                out.actual = item.expected.value_or(hexOf(64, 'c'));
                out.size = 10;
                break;
            case 1:
                out.status = Status::changed;
                out.actual = hexOf(64, '7');
                out.size = 11;
                break;
            case 2:
                out.status = Status::changed;
                // Not hex, so this digest must come back as text, capital included.
                out.actual = "Zq";
                break;
            case 3:
                out.status = Status::unreadable;
                out.size = 3;
                out.problem = "Permission denied";
                break;
            default:
                out.status = Status::missing;
        }
        return out;
    };
    struct ListCase {
        const char* name;
        VerifyItems list;
        std::vector<VerifyItem> base;
    };
    ListCase lists[] = {{"added", VerifyItems(assorted), assorted}, {"lent", lent, lentBase}};
    for (ListCase& c : lists) {
        SCOPED_TRACE(c.name);
        std::vector<VerifyItem> wanted = c.base;
        for (size_t round = 0; round < 3; ++round) {
            for (size_t i = 0; i < wanted.size(); ++i) {
                // Moving on by 2 each round gives an item three different kinds: item 0 gets 0, 2,
                // 4, thus ok, changed, missing, and item 1 gets 1, 3, 0.
                wanted[i] = outcomeFor(c.base[i], i + round * 2);
                std::optional<std::string_view> actual, problem;
                if (wanted[i].actual) actual = *wanted[i].actual;
                if (wanted[i].problem) problem = *wanted[i].problem;
                c.list.setOutcome(i, wanted[i].status, actual, wanted[i].size, problem);
            }
            ASSERT_EQ(c.list.size(), wanted.size());
            // Reading starts only once the round has set all outcomes, so one that spoiled a
            // neighbouring item would show up here.
            for (size_t i = 0; i < wanted.size(); ++i) {
                EXPECT_EQ(c.list[i], wanted[i]) << round << " " << i;
                EXPECT_EQ(c.list.path(i), wanted[i].path);
            }
        }
        // wanted still holds the last round, so the four kept items must show kinds 4, 0, 1 and 2.
        c.list.truncate(4);
        ASSERT_EQ(c.list.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c.list[i], wanted[i]) << i;
    }
}

}  // namespace
}  // namespace kel
