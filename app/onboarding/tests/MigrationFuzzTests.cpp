// Random mutations (fixed seed, bounded count) of keyed archives and filter
// texts fed to the migration's readers under the sanitizers: each must give
// a result or nothing and never crash; truncated archives, self-references
// and deep nesting give nothing.
#include <gtest/gtest.h>

#include <random>

#include "app/model/SmartFilterStore.h"
#include "app/onboarding/LegacyMigration.h"
#include "app/onboarding/PredicateConversion.h"
#include "app/onboarding/TableAutosave.h"
#include "testing/Files.h"

namespace kel {
namespace {

// The directory is a string literal supplied by the build, which is what lets the slash be joined
// to it at compile time.
std::string fixture(const char* name) {
    return testing::readFile(std::string(KEL_TEST_DATA_DIR "/") + name);
}

// Only these go through the truncation test; the XML archive and the two with bad references are
// used in the bit-flip test alone.
const char* const kBinaryArchives[] = {"columns.archive", "root-key.archive", "empty.archive",
                                       "hidden-name.archive", "foreign-class.archive"};

// Between them these cover escaped quotes, casts, hexadecimal and signed numbers, nested lists,
// nil and both spellings of the logical operators, so mutations start close to many branches of
// the parser.
const char* const kFilterSeeds[] = {
    "size > 10 AND (name CONTAINS[c] \"a\\\"b\" OR NOT fileType == 1)",
    "ANY tags == x || date >= CAST(100.5, \"NSDate\") && #size =< 0x10",
    "name IN {'a', {1, 2.5e3}} AND duplicateGroup != nil AND TRUEPREDICATE",
    "!(pixelWidth == 3.0) OR level <> -2.5 OR dateCreated > 86400",
};

// Bytes that matter to the parser, and so are worth inserting.
const std::string kInteresting = "()[]{}\"'\\!=<>&|#$%,.-0123456789eExcdNOTANDOR \n\t\xc3\xa9";

// Applies one to six edits to its own copy; the result may be empty.
std::string mutateText(std::string text, std::mt19937_64& random) {
    const int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which is valid for inserting at the end. The cases that
        // need an existing byte check for that themselves.
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 5) {
            case 0:
                text.insert(text.begin() + long(at), kInteresting[random() % kInteresting.size()]);
                break;
            case 1:
                text.insert(text.begin() + long(at), char(random() % 256));
                break;
            case 2:
                if (at < text.size()) text.erase(at, 1 + random() % 6);
                break;
            case 3:
                // Repeats a piece in place: five bytes from the start of "size > 10" give "size
                // size > 10".
                if (at < text.size()) text.insert(at, text.substr(at, 1 + random() % 40));
                break;
            default:
                text.resize(at);
                break;
        }
    }
    return text;
}

// The length never changes. The same bit can be drawn twice, so now and then the archive comes
// back as it was.
std::string flipBits(std::string bytes, std::mt19937_64& random) {
    const int flips = 1 + int(random() % 4);
    for (int f = 0; f < flips && !bytes.empty(); ++f)
        bytes[random() % bytes.size()] ^= char(1u << (random() % 8));
    return bytes;
}

TEST(MigrationFuzz, TruncatedArchivesGiveNothing) {
    std::mt19937_64 random(0x5eed'0108);
    for (const char* name : kBinaryArchives) {
        const std::string bytes = fixture(name);
        for (int i = 0; i < 200; ++i) {
            // The cut is less than the size, so the last byte at least is missing and the whole
            // archive is never tried.
            const size_t cut = random() % bytes.size();
            EXPECT_FALSE(TableAutosave::decodeArchive(bytes.substr(0, cut))) << name << " " << cut;
        }
    }
}

TEST(MigrationFuzz, BitFlippedArchivesNeverCrash) {
    std::mt19937_64 random(0x5eed'0109);
    const char* const all[] = {"columns.archive",        "root-key.archive",
                               "xml-columns.archive",    "empty.archive",
                               "hidden-name.archive",    "foreign-class.archive",
                               "self-reference.archive", "dangling.archive"};
    for (const char* name : all) {
        const std::string bytes = fixture(name);
        for (int i = 0; i < 1500; ++i) {
            auto columns = TableAutosave::decodeArchive(flipBits(bytes, random));
            // A damaged archive may still decode, but the flips must not make it yield more than
            // four columns.
            if (columns) EXPECT_LE(columns->size(), 4u) << name;
        }
    }
    // Self-references and dangling ones give nothing, whatever else.
    EXPECT_FALSE(TableAutosave::decodeArchive(fixture("self-reference.archive")));
    EXPECT_FALSE(TableAutosave::decodeArchive(fixture("dangling.archive")));
}

TEST(MigrationFuzz, MutatedFilterTextsNeverCrash) {
    std::mt19937_64 random(0x5eed'0110);
    for (const char* seed : kFilterSeeds) {
        // A seed that didn't parse would send nearly all its mutations down the refusal path and
        // test little.
        ASSERT_TRUE(parsePredicate(seed)) << seed;
        for (int i = 0; i < 3000; ++i) {
            const std::string text = mutateText(seed, random);
            (void)parsePredicate(text);
            (void)LegacyMigration::convertPredicate(text);
        }
    }
}

TEST(MigrationFuzz, DeepNestingGivesNothing) {
    for (const char* open : {"(", "NOT ", "!", "{"}) {
        // A brace opens a list and is only meaningful after IN, so that case needs the prefix to
        // reach the nested lists.
        std::string text = std::string(open[0] == '{' ? "name IN " : "");
        for (int i = 0; i < 100000; ++i) text += open;
        text += "size > 1";
        EXPECT_FALSE(parsePredicate(text)) << open;
        EXPECT_FALSE(LegacyMigration::convertPredicate(text)) << open;
    }
    // Every parenthesis is closed here, so the refusal comes from the depth and not from a missing
    // end.
    std::string balanced(100000, '(');
    balanced += "size > 1" + std::string(100000, ')');
    EXPECT_FALSE(LegacyMigration::convertPredicate(balanced));
}

TEST(MigrationFuzz, TheWholeMigrationTakesMutatedEntries) {
    std::mt19937_64 random(0x5eed'0111);
    const std::string archive = fixture("columns.archive");
    // The remainder walks through the four filter seeds in turn.
    for (int i = 0; i < 150; ++i) {
        auto prefs =
            Preferences::inMemory({{"NSTableView Columns v3 FilesTableView",
                                    PreferenceValue::data(flipBits(archive, random))},
                                   {"KeepFilters", true},
                                   {"FilterPredicate", mutateText(kFilterSeeds[i % 4], random)}});
        LegacyMigration::Report report = LegacyMigration::run(*prefs);
        // The mark is set even when the entries can't be read.
        EXPECT_EQ(prefs->integer("Migrated3xVersion"), 1);
        EXPECT_FALSE(report.filterMigrated && report.filterDropped);
        // The report must agree with the store: it claims a migrated filter exactly when one was
        // saved.
        EXPECT_EQ(report.filterMigrated, !SmartFilterStore::loadSaved(*prefs).empty());
    }
}

}  // namespace
}  // namespace kel
