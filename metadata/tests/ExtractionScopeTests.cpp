/*
 * Compares what the metadata readers return with and without an ExtractionScope on the calling
 * thread. A scope is built from shared ItemFacts, which name one item and may carry its status;
 * the readers take no scope argument and find the current one themselves. The first attribute read
 * in scope lists the item's attribute names, and later reads of that item rest on the list. The
 * tests therefore take a baseline before opening a scope and rely on block ends to close it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "metadata/AttributeSource.h"
#include "metadata/ExtendedAttributeNames.h"
#include "metadata/ExtendedAttributes.h"
#include "metadata/ExtractionScope.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/LastOpened.h"
#include "metadata/MediaProbe.h"
#include "metadata/RegularFile.h"
#include "metadata/SupplementalMetadata.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::lastUsedBytes;
using testing::TemporaryFolder;

// Every attribute read the extraction makes, gathered for comparison.
struct AttributeReads {
    std::optional<std::string> comment, origin, empty, absent, last;
    std::optional<std::vector<std::string>> tags;
    std::vector<std::string> whereFroms;
    std::optional<TimePoint> lastUsed;
    bool plistPresent = false;

    // Compares member by member, so a new field joins the comparison by itself. It must also be
    // filled in `of`, or both sides keep its default and match.
    bool operator==(const AttributeReads&) const = default;

    static AttributeReads of(const FilePath& file, const std::string& lastName) {
        AttributeReads r;
        r.comment = readExtendedAttribute(file, kXdgCommentAttribute);
        r.origin = readExtendedAttribute(file, kXdgOriginURLAttribute);
        r.empty = readExtendedAttribute(file, "user.kel.empty");
        r.absent = readExtendedAttribute(file, "user.kel.absent");
        r.last = readExtendedAttribute(file, lastName);
        r.tags = readTagNames(file);
        r.whereFroms = readWhereFroms(file);
        r.lastUsed = LastOpened::lastUsedDate(file);
        r.plistPresent = SupplementalMetadata::attribute(file, "kMDItemFinderComment").has_value();
        return r;
    }
};

// Each call makes new facts, which start without a listing. To share one listing between scopes,
// pass the same pointer to them, as the thread test does.
std::shared_ptr<ItemFacts> factsOf(const FilePath& item) {
    return std::make_shared<ItemFacts>(item, std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so names such as a.txt can be used again.
// The folder is a member and exists before SetUp, which can therefore probe the file system the
// tests write to.
class ExtractionScopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::supportsUserAttributes(folder.path()))
            GTEST_SKIP() << "this file system keeps no user extended attributes";
    }
    TemporaryFolder folder;
};

// Three files cover a listing without user attributes, one with several, and one that outgrows the
// first buffer. The loop checks that scoped and direct reads agree; the fixed values after it
// catch both agreeing on a wrong answer.
TEST_F(ExtractionScopeTest, ReadsInScopeMatchReadsWithoutIt) {
    FilePath plain = folder.file("plain.txt");
    testing::writeFile(plain, "x");
    FilePath tagged = folder.file("tagged.txt");
    testing::writeFile(tagged, "x");
    ASSERT_TRUE(testing::setAttribute(tagged, "user.xdg.comment", "a comment"));
    ASSERT_TRUE(testing::setAttribute(tagged, "user.xdg.tags", "red, blue"));
    ASSERT_TRUE(testing::setAttribute(tagged, "user.xdg.referrer.url", "https://example.org/"));
    ASSERT_TRUE(testing::setAttribute(tagged, "user.kel.empty", ""));
    ASSERT_TRUE(testing::setAttribute(tagged, "user.com.apple.metadata:kMDItemFinderComment",
                                      "<plist><string>note</string></plist>"));
    ASSERT_TRUE(testing::setAttribute(tagged, "user.com.apple.lastuseddate#PS",
                                      lastUsedBytes(7, 250000000)));

    // Enough long names that the list outgrows the first listing buffer.
    FilePath crowded = folder.file("crowded.txt");
    testing::writeFile(crowded, "x");
    std::string lastName;
    size_t listed = 0;
    // Counting from 100 keeps the number at three digits, so the names differ but are equally
    // long: 14 characters of prefix, 3 digits, a dot and 90 letters make 108. After the loop,
    // lastName is the name whose value is "value 23".
    for (int i = 0; i < 24; ++i) {
        lastName = "user.kel.long." + std::to_string(100 + i) + "." + std::string(90, 'n');
        ASSERT_TRUE(testing::setAttribute(crowded, lastName, "value " + std::to_string(i)));
        // The extra byte is the NUL that ends each name in a listxattr result; 24 names of 109
        // bytes give 2616.
        listed += lastName.size() + 1;
    }
    // Guards the premise: with a larger first buffer the list would fit at once, and growing it
    // would go untested.
    ASSERT_GT(listed, kFirstAttributeListingBytes);
    ASSERT_TRUE(testing::setAttribute(crowded, "user.xdg.origin.url", "https://crowd.example/"));
    ASSERT_TRUE(testing::setAttribute(crowded, "user.xdg.comment", "crowded"));

    for (const FilePath& file : {plain, tagged, crowded}) {
        // The baseline must come before the scope opens. The scope ends with the loop body, so the
        // next file's baseline is again read without one.
        AttributeReads direct = AttributeReads::of(file, lastName);
        ExtractionScope scope(factsOf(file));
        EXPECT_EQ(AttributeReads::of(file, lastName), direct) << file.text();
    }

    AttributeReads inScope;
    {
        ExtractionScope scope(factsOf(crowded));
        inScope = AttributeReads::of(crowded, lastName);
    }
    EXPECT_EQ(inScope.last, "value 23");
    EXPECT_EQ(inScope.comment, "crowded");
    EXPECT_EQ(inScope.whereFroms, std::vector<std::string>{"https://crowd.example/"});
    EXPECT_FALSE(inScope.empty);
    EXPECT_FALSE(inScope.absent);

    ExtractionScope scope(factsOf(tagged));
    EXPECT_EQ(readExtendedAttribute(tagged, "user.xdg.comment"), "a comment");
    EXPECT_EQ(readTagNames(tagged), (std::vector<std::string>{"red", "blue"}));
    EXPECT_EQ(LastOpened::lastUsedDate(tagged), TimePoint::fromUnixSeconds(7.25));
    // This attribute exists with a zero-length value, yet the read gives no value, just as for an
    // absent one.
    EXPECT_FALSE(readExtendedAttribute(tagged, "user.kel.empty"));
}

// Calls the listing function with no scope open. With its NUL a name takes 112 bytes for a
// one-digit number and 113 for two digits, so the list needs 10 * 112 + 14 * 113 = 2702 bytes,
// more than the 2616 used above.
TEST_F(ExtractionScopeTest, ALongListIsListedWhole) {
    FilePath file = folder.file("many.txt");
    testing::writeFile(file, "x");
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back("user.kel." + std::to_string(i) + "." + std::string(100, 'a' + i % 26));
        ASSERT_TRUE(testing::setAttribute(file, names.back(), "v"));
    }
    auto listed = listExtendedAttributeNames(file);
    ASSERT_TRUE(listed);
    for (const std::string& name : names)
        EXPECT_NE(std::find(listed->begin(), listed->end(), name), listed->end()) << name;

    FilePath bare = folder.file("bare.txt");
    testing::writeFile(bare, "x");
    // A file without user attributes still gives a list, which may hold names from other
    // namespaces, such as security labels. So the test looks for the "user." prefix: rfind from
    // position 0 returns 0 exactly when a name starts with it.
    auto none = listExtendedAttributeNames(bare);
    ASSERT_TRUE(none);
    for (const std::string& name : *none) EXPECT_NE(name.rfind("user.", 0), 0u) << name;
    EXPECT_FALSE(listExtendedAttributeNames(folder.file("gone.txt")));
}

TEST_F(ExtractionScopeTest, TheListingAnswersForTheItemUntilTheScopeEnds) {
    FilePath file = folder.file("a.txt");
    testing::writeFile(file, "x");
    FilePath other = folder.file("b.txt");
    testing::writeFile(other, "x");
    {
        ExtractionScope scope(factsOf(file));
        EXPECT_FALSE(readExtendedAttribute(file, "user.xdg.comment"));  // lists the names
        // Set after the listing: within this extraction the listing answers.
        ASSERT_TRUE(testing::setAttribute(file, "user.xdg.comment", "late"));
        // The attribute is on disk by now and a direct read would return "late", so the missing
        // value shows that the list answered.
        EXPECT_FALSE(readExtendedAttribute(file, "user.xdg.comment"));
        // Another path is read directly.
        ASSERT_TRUE(testing::setAttribute(other, "user.xdg.comment", "other"));
        EXPECT_EQ(readExtendedAttribute(other, "user.xdg.comment"), "other");
    }
    // Nothing stays behind: outside the scope, and in a new one, it is seen.
    EXPECT_EQ(readExtendedAttribute(file, "user.xdg.comment"), "late");
    // New facts are needed here, because the earlier ones would bring their old list along.
    ExtractionScope next(factsOf(file));
    EXPECT_EQ(readExtendedAttribute(file, "user.xdg.comment"), "late");
}

TEST_F(ExtractionScopeTest, ScopesNestAndTravelToOtherThreads) {
    FilePath file = folder.file("a.txt");
    testing::writeFile(file, "x");
    auto facts = factsOf(file);
    ExtractionScope outer(facts);
    // This read must come before the attribute is set: it makes the list without user.xdg.tags on
    // which the missing values below depend.
    EXPECT_FALSE(readExtendedAttribute(file, "user.xdg.tags"));
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.tags", "new"));
    {
        ExtractionScope inner(nullptr);
        EXPECT_EQ(ExtractionScope::current(), nullptr);
        EXPECT_EQ(readExtendedAttribute(file, "user.xdg.tags"), "new");
    }
    EXPECT_EQ(ExtractionScope::current(), facts);
    EXPECT_FALSE(readExtendedAttribute(file, "user.xdg.tags"));

    // A thread without the scope reads directly; one given the facts shares
    // the listing made here.
    std::optional<std::string> bare, shared;
    std::thread([&] { bare = readExtendedAttribute(file, "user.xdg.tags"); }).join();
    // The capture is evaluated on this thread, where the outer scope is current. Calling current()
    // inside the lambda would find none, as the new thread starts without a scope.
    std::thread([&, carried = ExtractionScope::current()] {
        ExtractionScope scope(carried);
        shared = readExtendedAttribute(file, "user.xdg.tags");
    }).join();
    EXPECT_EQ(bare, "new");
    // The value on disk is "new", so getting nothing proves that the list came with the carried
    // facts.
    EXPECT_FALSE(shared);
}

// Neither path is created, so the status can come only from the facts given to the scope. The
// suite has another name than the fixture because GoogleTest does not let one suite mix TEST and
// TEST_F.
TEST(ExtractionScope, KnownStatusIsForTheItemInScopeOnly) {
    ItemStatus regular{S_IFREG | 0644, FileRevision{1, 2, 3, 4, 5}};
    ItemStatus folder{S_IFDIR | 0755, FileRevision{1, 3, 0, 4, 5}};
    FilePath a("/nowhere/a"), b("/nowhere/b");
    EXPECT_FALSE(knownStatus(a));
    {
        ExtractionScope scope(std::make_shared<ItemFacts>(a, regular));
        ASSERT_TRUE(knownStatus(a));
        EXPECT_EQ(knownStatus(a)->mode, regular.mode);
        EXPECT_EQ(knownRevision(a), regular.revision);
        EXPECT_FALSE(knownStatus(b));
        EXPECT_FALSE(knownRevision(b));
    }
    EXPECT_FALSE(knownStatus(a));
    ExtractionScope scope(std::make_shared<ItemFacts>(b, folder));
    EXPECT_TRUE(knownStatus(b));
    EXPECT_FALSE(knownRevision(b));  // not a regular file
}

// The facts an extraction of `item` would hold, its status read as lstat.
// The bytes of one of the test data files.
std::string testData(const std::string& name) {
    return testing::readFile(FilePath(std::string(KEL_TEST_DATA_DIR) + "/" + name));
}

std::shared_ptr<ItemFacts> factsWithStatus(const FilePath& item) {
    // lstat describes a symbolic link itself, not its target. When it fails, as for a path that
    // does not exist, the facts carry no status.
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0) return factsOf(item);
    return std::make_shared<ItemFacts>(item, ItemStatus{st.st_mode, FileRevision::of(st)});
}

std::string openOutcome(const FilePath& path, bool followLinks) {
    auto opened = RegularFile::open(path, followLinks);
    if (const auto* file = std::get_if<RegularFile>(&opened))
        return "file of " + std::to_string(file->size()) + " bytes";
    const auto& failure = std::get<RegularFile::Failure>(opened);
    return "failed at step " + std::to_string(int(failure.step)) + " with " +
           std::to_string(failure.errorNumber);
}

// An item the built-in attribute source answers without reading needs no
// time-out; any attribute it reads, or a content reader, needs one.
TEST_F(ExtractionScopeTest, AttributesNeedNoReadOnlyForItemsWithoutAnyTheSourceReads) {
    struct Case {
        std::string name;
        const char* attribute;  // set on the item when present
        FileKind kind;
        bool inScope;
        bool expected;
    };
    // The rows between the first and the last each add one reason to read: no scope, an image
    // kind, or an attribute the source uses. The last row shows that an unrelated attribute is no
    // such reason.
    const std::vector<Case> cases = {
        {"plain.txt", nullptr, FileKind::text, true, true},
        {"plain2.txt", nullptr, FileKind::text, false, false},
        {"photo.jpg", nullptr, FileKind::image, true, false},
        {"commented.txt", kXdgCommentAttribute, FileKind::text, true, false},
        {"tagged.txt", kXdgTagsAttribute, FileKind::other, true, false},
        {"fetched.txt", kXdgOriginURLAttribute, FileKind::text, true, false},
        {"referred.txt", kXdgReferrerURLAttribute, FileKind::text, true, false},
        {"unrelated.txt", "user.kel.other", FileKind::text, true, true},
    };
    for (const Case& c : cases) {
        FilePath item = folder.file(c.name);
        testing::writeFile(item, "x");
        if (c.attribute) ASSERT_TRUE(testing::setAttribute(item, c.attribute, "v"));
        // The optional lets a row go without a scope, while one that is opened lasts to the end of
        // the iteration. It opens after the attribute is set, so the facts are no older than that
        // change.
        std::optional<ExtractionScope> scope;
        if (c.inScope) scope.emplace(factsWithStatus(item));
        EXPECT_EQ(ContentAttributeSource::answersWithoutReading(item, c.kind), c.expected)
            << c.name;
        if (c.expected)
            EXPECT_EQ(ContentAttributeSource().attributes(item, c.kind), AttributeMap()) << c.name;
    }
}

TEST(ExtractionScope, ReadersGiveTheSameAnswersWithTheExtractionsStatus) {
    TemporaryFolder folder;
    FilePath image = folder.file("alpha.png");
    testing::writeFile(image, testData("alpha.png"));
    FilePath text = folder.file("notes.txt");
    testing::writeFile(text, "hello");
    FilePath sub = folder.file("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    FilePath link = folder.file("link.png");
    ASSERT_EQ(::symlink("alpha.png", link.c_str()), 0);
    FilePath dangling = folder.file("dangling.png");
    ASSERT_EQ(::symlink("missing.png", dangling.c_str()), 0);
    FilePath fifo = folder.file("pipe.png");
    // Opening a FIFO in blocking mode waits for a writer, and none comes here, so a reader that
    // did so would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    ContentAttributeSource source;
    for (const FilePath& item : {image, text, sub, link, dangling, fifo, folder.file("gone.png")}) {
        auto attributes = source.attributes(item, FileKind::image);
        auto properties = ImageMetadataReader::properties(item);
        std::string followed = openOutcome(item, true), notFollowed = openOutcome(item, false);

        // For link.png the facts hold the link's own status, so an open that follows links and
        // took it for the target's status would differ from the baseline above.
        ExtractionScope scope(factsWithStatus(item));
        EXPECT_EQ(source.attributes(item, FileKind::image), attributes) << item.text();
        EXPECT_EQ(ImageMetadataReader::properties(item), properties) << item.text();
        EXPECT_EQ(openOutcome(item, true), followed) << item.text();
        EXPECT_EQ(openOutcome(item, false), notFollowed) << item.text();
    }
}

TEST(ExtractionScope, ReadsAlreadyMadeAnswerOnlyWithinTheItemsExtraction) {
    TemporaryFolder folder;
    FilePath image = folder.file("alpha.png");
    testing::writeFile(image, testData("alpha.png"));
    FilePath sound = folder.file("tone.wav");
    testing::writeFile(sound, testing::makeWav(8000, 1, 0.2));
    FilePath text = folder.file("not-an-image.png");
    testing::writeFile(text, "plain text");

    for (const FilePath& item : {image, sound, text}) {
        ExtractionScope scope(factsWithStatus(item));
        EXPECT_FALSE(ImageMetadataReader::propertiesAlreadyRead(item)) << item.text();
        EXPECT_FALSE(probeAlreadyMade(item)) << item.text();
        auto properties = ImageMetadataReader::properties(item);
        auto probe = probeMedia(item);
        auto read = ImageMetadataReader::propertiesAlreadyRead(item);
        ASSERT_TRUE(read) << item.text();
        EXPECT_EQ(*read, properties) << item.text();
        // Two optionals are nested: the outer one tells whether the probe was made, the inner one
        // whether it found something. A file that yields nothing can thus still count as probed.
        auto made = probeAlreadyMade(item);
        ASSERT_TRUE(made) << item.text();
        EXPECT_EQ(made->has_value(), probe.has_value()) << item.text();
    }
    EXPECT_TRUE(ImageMetadataReader::properties(image));
    EXPECT_FALSE(ImageMetadataReader::propertiesAlreadyRead(image));  // no scope
    EXPECT_FALSE(probeAlreadyMade(sound));

    // Within one extraction the item's contents are read once, for the
    // revision its status found; a new extraction sees a change.
    auto before = ImageMetadataReader::properties(image);
    {
        ExtractionScope scope(factsWithStatus(image));
        EXPECT_EQ(ImageMetadataReader::properties(image), before);
        // The path now holds another picture, but the read made earlier in this scope keeps
        // answering.
        testing::writeFile(image, testData("photo.jpg"));
        EXPECT_EQ(ImageMetadataReader::properties(image), before);
    }
    ExtractionScope scope(factsWithStatus(image));
    auto after = ImageMetadataReader::properties(image);
    ASSERT_TRUE(after);
    // This needs two test pictures whose properties differ; otherwise an outdated answer would go
    // unnoticed.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, ImageMetadataReader::propertiesOfBytes(testing::readFile(image)));
}

}  // namespace
}  // namespace kel
