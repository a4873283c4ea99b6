/*
 * Checks how facts about a file are read from property lists, extended attributes, PDF information
 * and image headers, and how they reach an attribute map or a LegacyFile record. Some decoders are
 * tried on bytes built in memory; the same kinds of bytes are then written to files or attributes
 * and read back through ContentAttributeSource, LastOpened and SupplementalMetadata. Tests that
 * write files each use a temporary folder of their own, so they do not depend on order. Those
 * needing user extended attributes share a fixture that skips them where the file system keeps
 * none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "metadata/AttributeSource.h"
#include "metadata/ExtendedAttributes.h"
#include "metadata/LastOpened.h"
#include "metadata/PdfInfo.h"
#include "metadata/PropertyList.h"
#include "metadata/SupplementalMetadata.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::lastUsedBytes;
using testing::TemporaryFolder;

// A binary property list of an array of the given ASCII strings.
std::string binaryPlistOfStrings(const std::vector<std::string>& items) {
    // The layout is header, objects, offset table, trailer. For {"a"} the array marker 0xA1 is at
    // offset 8, its one reference at 9, the string's two bytes at 10, and the table {8, 10} at 12;
    // the 32-byte trailer brings the total to 46. The tests patch byte 9, so they depend on this
    // layout.
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    offsets.push_back(out.size());
    // The array is object 0 and the strings follow from 1. The marker's low four bits hold the
    // count, and 15 there would announce a separate length object, so at most 14 items fit.
    out.push_back(static_cast<char>(0xA0 | items.size()));
    for (size_t i = 0; i < items.size(); ++i) out.push_back(static_cast<char>(i + 1));
    for (const std::string& s : items) {
        offsets.push_back(out.size());
        if (s.size() < 15) {
            out.push_back(static_cast<char>(0x50 | s.size()));
        } else {  // the length follows as a one-byte integer object
            out.push_back(static_cast<char>(0x5F));
            out.push_back(static_cast<char>(0x10));
            out.push_back(static_cast<char>(s.size()));
        }
        out += s;
    }
    size_t table = out.size();
    // Offsets are one byte wide, as the trailer declares, so the table must start no later than
    // offset 255. The two addresses of the first test put it at 54.
    for (size_t o : offsets) out.push_back(static_cast<char>(o));
    std::string trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    // The count, top object and table offset are eight-byte big-endian fields, so a small value
    // goes in the last byte of each: 15, 23 and 31.
    trailer[15] = static_cast<char>(offsets.size());
    trailer[23] = 0;  // top object
    trailer[31] = static_cast<char>(table);
    return out + trailer;
}

// The first string has 19 characters and so takes the long-length form, which the "a" used further
// down does not.
TEST(PropertyList, DecodesTheBinaryForm) {
    auto plist =
        decodePropertyList(binaryPlistOfStrings({"https://a.example/x", "https://b.example/"}));
    ASSERT_TRUE(plist);
    ASSERT_TRUE(plist->array());
    ASSERT_EQ(plist->array()->size(), 2u);
    EXPECT_EQ(*(*plist->array())[0].string(), "https://a.example/x");
    // Cut short, or with a reference out of range: nothing.
    std::string bytes = binaryPlistOfStrings({"a"});
    // Losing the last byte shifts the trailer against the end of the data, and the decoder must
    // refuse it rather than use misplaced numbers.
    EXPECT_FALSE(decodePropertyList(bytes.substr(0, bytes.size() - 1)));
    std::string bad = bytes;
    bad[9] = 7;  // the array's element refers to object 7
    EXPECT_FALSE(decodePropertyList(bad));
    // A self-referencing array is refused, not followed forever.
    std::string cycle = bytes;
    cycle[9] = 0;
    EXPECT_FALSE(decodePropertyList(cycle));
}

TEST(PropertyList, DecodesTheXmlForm) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleShortVersionString</key><string>2.5.1</string>
  <key>Count</key><integer>42</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Flag</key><true/>
  <key>When</key><date>2001-01-01T00:00:10Z</date>
  <key>List</key><array><string>a</string><integer>7</integer></array>
</dict>
</plist>)";
    auto plist = decodePropertyList(xml);
    ASSERT_TRUE(plist);
    EXPECT_EQ(*plist->member("CFBundleShortVersionString")->string(), "2.5.1");
    EXPECT_EQ(plist->member("Count")->value, (PropertyList{int64_t{42}}.value));
    EXPECT_EQ(plist->member("Ratio")->value, (PropertyList{0.5}.value));
    EXPECT_EQ(plist->member("Flag")->value, (PropertyList{true}.value));
    // Reference seconds count from 2001-01-01T00:00:00Z, so this date is 10, not a Unix time.
    EXPECT_EQ(plist->member("When")->value,
              (PropertyList{TimePoint::fromReferenceSeconds(10)}.value));
    EXPECT_EQ(plist->member("List")->description(), "(a, 7)");
    // A key without a value, text that is no property list and an integer that does not parse give
    // nothing at all, not a partly filled result.
    EXPECT_FALSE(decodePropertyList("<plist><dict><key>a</key></dict></plist>"));
    EXPECT_FALSE(decodePropertyList("not a plist"));
    EXPECT_FALSE(decodePropertyList("<plist><integer>x</integer></plist>"));
}

// The arguments are seconds and nanoseconds: 1 and 500000000 make 1.5 seconds. Zero or negative
// seconds mean no date, even with 5 nanoseconds set, and so does a value cut to twelve bytes.
TEST(LastOpened, DecodesTheSixteenByteValue) {
    EXPECT_FALSE(LastOpened::decodeLastUsedDate(lastUsedBytes(0, 5)));
    EXPECT_FALSE(LastOpened::decodeLastUsedDate(lastUsedBytes(-4, 0)));
    EXPECT_EQ(LastOpened::decodeLastUsedDate(lastUsedBytes(1, 500000000)),
              TimePoint::fromUnixSeconds(1.5));
    EXPECT_FALSE(LastOpened::decodeLastUsedDate(lastUsedBytes(1, 0).substr(0, 12)));
}

TEST(PdfInfo, PagesAndInformation) {
    TemporaryFolder folder;
    FilePath pdf = folder.file("doc.pdf");
    testing::writeFile(
        pdf, testing::makePdf(3, {{"Title", "Report"}, {"Author", "Ann"}, {"Creator", "Writer"}}));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    auto info = readPdfInfo(pdf);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pageCount, 3);
    EXPECT_EQ(info->title, "Report");
    EXPECT_EQ(info->author, "Ann");
    EXPECT_EQ(info->creator, "Writer");
    EXPECT_EQ(info->version, "1.4");

    // The same PDF now goes through the attribute source, which must report the same facts under
    // attribute names. A missing name makes at() throw, so an absent attribute fails the test
    // instead of adding an empty entry.
    ContentAttributeSource source;
    auto attributes = source.attributes(pdf, FileKind::pdf);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->at("kMDItemNumberOfPages"), AttributeValue{NumberValue::integer(3)});
    EXPECT_EQ(attributes->at("kMDItemTitle"), AttributeValue{std::string("Report")});
    EXPECT_EQ(attributes->at("kMDItemAuthors").description(), "Ann");
    // A single author still arrives as a list, which the description "Ann" alone would not show.
    EXPECT_TRUE(attributes->at("kMDItemAuthors").list());
    EXPECT_EQ(attributes->at("kMDItemCreator"), AttributeValue{std::string("Writer")});
    EXPECT_EQ(attributes->at("kMDItemVersion"), AttributeValue{std::string("1.4")});
    for (const auto& [name, value] : *attributes) EXPECT_TRUE(isWantedAttribute(name)) << name;
}

TEST(PdfInfo, DamagedAndForeignFilesGiveNothing) {
    TemporaryFolder folder;
    FilePath pdf = folder.file("bad.pdf");
    testing::writeFile(pdf, "%PDF-1.4\nthis is not really a PDF");
    // No count and a count of zero are both accepted for a file with only a plausible header; a
    // positive count is wrong.
    EXPECT_FALSE(pdfPageCount(pdf) && *pdfPageCount(pdf) > 0);
    EXPECT_FALSE(pdfPageCount(folder.file("missing.pdf")));
    FilePath fifo = folder.file("pipe.pdf");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(pdfPageCount(fifo));
    std::string good = testing::makePdf(2);
    // The fixed seed repeats the same damage in every run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        std::string bytes = good;
        // Odd rounds cut the PDF to a random length, from 0 to one byte short of the whole; even
        // rounds overwrite ten randomly picked positions, which may coincide.
        if (round % 2)
            bytes.resize(random() % bytes.size());
        else
            for (int i = 0; i < 10; ++i)
                bytes[random() % bytes.size()] = static_cast<char>(random());
        // The damage may leave a readable PDF, so no result is expected. A round passes when
        // reading returns without crashing or throwing.
        testing::writeFile(pdf, bytes);
        (void)readPdfInfo(pdf);
    }
}

TEST(AttributeSource, WantedNamesAreTheFixedThirtyFive) {
    EXPECT_EQ(wantedAttributes().size(), 35u);
    EXPECT_TRUE(isWantedAttribute("kMDItemTitle"));
    EXPECT_FALSE(isWantedAttribute("kMDItemContentType"));
}

// The image is 4 by 2 pixels, hence the pixel count of 8. The resolution is a floating-point value
// and is compared with a tolerance.
TEST(AttributeSource, ImagesGiveTheirHeaderFacts) {
    ContentAttributeSource source;
    auto attributes =
        source.attributes(FilePath(std::string(KEL_TEST_DATA_DIR) + "/alpha.png"), FileKind::image);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->at("kMDItemPixelWidth").description(), "4");
    EXPECT_EQ(attributes->at("kMDItemPixelHeight").description(), "2");
    EXPECT_EQ(attributes->at("kMDItemPixelCount"), AttributeValue{NumberValue::integer(8)});
    EXPECT_EQ(attributes->at("kMDItemHasAlphaChannel").description(), "1");
    EXPECT_EQ(attributes->at("kMDItemColorSpace"), AttributeValue{std::string("RGB")});
    EXPECT_NEAR(attributes->at("kMDItemResolutionWidthDPI").number()->doubleValue(), 72.009, 1e-9);
    // Not treated as an image: no content read.
    auto other =
        source.attributes(FilePath(std::string(KEL_TEST_DATA_DIR) + "/alpha.png"), FileKind::other);
    // The map is present but empty: the kind passed in, not the .png name, decides whether image
    // facts are reported.
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->empty());
}

// An empty map means the file is there with nothing to tell, while no map means it could not be
// read. Callers can tell the two apart only while this holds.
TEST(AttributeSource, PlainFilesWithoutAttributesGiveAnEmptyMapAndMissingFilesNothing) {
    TemporaryFolder folder;
    FilePath text = folder.file("notes.txt");
    testing::writeFile(text, "hello");
    ContentAttributeSource source;
    auto attributes = source.attributes(text, FileKind::text);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->empty());
    EXPECT_FALSE(source.attributes(folder.file("gone.txt"), FileKind::text));
}

class ExtendedAttributeTest : public ::testing::Test {
  protected:
    // Support is probed in the temporary folder itself, as it depends on the file system there;
    // skipping in SetUp keeps the test body from running.
    void SetUp() override {
        if (!testing::supportsUserAttributes(folder.path()))
            GTEST_SKIP() << "this file system keeps no user extended attributes";
    }
    TemporaryFolder folder;
};

TEST_F(ExtendedAttributeTest, CommentTagsAndOriginReachTheAttributeMap) {
    FilePath file = folder.file("download.zip");
    testing::writeFile(file, "zip");
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.comment", "From the archive"));
    // Names are trimmed and empty ones dropped, so the doubled comma and the loose spaces leave
    // red, work and blue, in that order.
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.tags", "red, work,,  blue "));
    ASSERT_TRUE(
        testing::setAttribute(file, "user.xdg.origin.url", "https://example.org/download.zip"));
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.referrer.url", "https://example.org/"));
    EXPECT_EQ(readExtendedAttribute(file, "user.xdg.comment"), "From the archive");
    EXPECT_EQ(readTagNames(file), (std::vector<std::string>{"red", "work", "blue"}));

    ContentAttributeSource source;
    auto attributes = source.attributes(file, FileKind::other);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->at("kMDItemFinderComment"),
              AttributeValue{std::string("From the archive")});
    EXPECT_EQ(attributes->at("kMDItemUserTags").description(), "red, work, blue");
    EXPECT_EQ(attributes->at("kMDItemWhereFroms").description(),
              "https://example.org/download.zip, https://example.org/");
}

TEST_F(ExtendedAttributeTest, LastUsedDateAttribute) {
    FilePath file = folder.file("opened.txt");
    testing::writeFile(file, "x");
    // Without the attribute there is no date; the file's own time stamps do not stand in for it.
    EXPECT_FALSE(LastOpened::lastUsedDate(file));
    ASSERT_TRUE(
        testing::setAttribute(file, "user.com.apple.lastuseddate#PS", lastUsedBytes(1, 500000000)));
    EXPECT_EQ(LastOpened::lastUsedDate(file), TimePoint::fromUnixSeconds(1.5));
    ASSERT_TRUE(testing::setAttribute(file, "user.com.apple.lastuseddate#PS",
                                      lastUsedBytes(1, 0).substr(0, 12)));
    EXPECT_FALSE(LastOpened::lastUsedDate(file));
}

TEST_F(ExtendedAttributeTest, FillCompletesOnlyEmptyFields) {
    FilePath file = folder.file("a.txt");
    testing::writeFile(file, "x");
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.tags", "one,two"));
    // This attribute holds a binary property list, unlike the plain text of the freedesktop ones,
    // so it has to be decoded before its items are joined.
    ASSERT_TRUE(
        testing::setAttribute(file, "user.com.apple.metadata:kMDItemWhereFroms",
                              binaryPlistOfStrings({"https://a.example/", "https://b.example/"})));
    ASSERT_TRUE(testing::setAttribute(file, "user.xdg.comment", "xdg comment"));

    LegacyFile record;
    record.tags = "";
    SupplementalMetadata::fill(record, file, FileKind::text, std::nullopt);
    EXPECT_EQ(record.tags, "one, two");  // an empty text counts as empty
    EXPECT_EQ(record.whereFrom, "https://a.example/, https://b.example/");
    EXPECT_EQ(record.comments, "xdg comment");

    // Both fields are set beforehand to texts that differ from the file's attributes, so any
    // overwriting shows.
    LegacyFile kept;
    kept.comments = "mine";
    kept.tags = "set";
    SupplementalMetadata::fill(kept, file, FileKind::text, std::nullopt);
    EXPECT_EQ(kept.comments, "mine");
    EXPECT_EQ(kept.tags, "set");

    // An empty where-from list leaves the field empty; a comment attribute
    // holding a number is ignored (the freedesktop comment is used instead).
    FilePath other = folder.file("b.txt");
    testing::writeFile(other, "x");
    ASSERT_TRUE(testing::setAttribute(other, "user.com.apple.metadata:kMDItemWhereFroms",
                                      binaryPlistOfStrings({})));
    // This file carries no freedesktop comment, so once the number is passed over nothing is left
    // and the field stays empty.
    ASSERT_TRUE(testing::setAttribute(other, "user.com.apple.metadata:kMDItemFinderComment",
                                      "<plist><integer>5</integer></plist>"));
    LegacyFile empty;
    SupplementalMetadata::fill(empty, other, FileKind::text, std::nullopt);
    EXPECT_FALSE(empty.whereFrom);
    EXPECT_FALSE(empty.comments);
}

TEST(SupplementalMetadata, PageCountsAndBundleVersions) {
    TemporaryFolder folder;
    FilePath pdf = folder.file("a.pdf");
    // The contents are no PDF, so the 12 pages can come only from the count passed to fill, not
    // from reading the file.
    testing::writeFile(pdf, "x");
    LegacyFile record;
    SupplementalMetadata::fill(record, pdf, FileKind::pdf, 12);
    EXPECT_EQ(record.numberOfPages, NumberValue::integer(12));
    LegacyFile counted;
    // A count already in the record wins: 3 stays although 12 is passed.
    counted.numberOfPages = NumberValue::integer(3);
    SupplementalMetadata::fill(counted, pdf, FileKind::pdf, 12);
    EXPECT_EQ(counted.numberOfPages, NumberValue::integer(3));

    FilePath app = folder.file("Tool.app");
    ASSERT_EQ(mkdir(app.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(app.appending("Contents").c_str(), 0700), 0);
    FilePath plist = app.appending("Contents").appending("Info.plist");
    // Only text counts as a version, so the integer 3 is passed over and the string 812 is taken.
    // Further down, an integer that is the only version present gives no version.
    testing::writeFile(plist,
                       "<plist><dict><key>CFBundleShortVersionString</key><integer>3</integer>"
                       "<key>CFBundleVersion</key><string>812</string></dict></plist>");
    EXPECT_EQ(bundleVersion(app), "812");
    LegacyFile application;
    SupplementalMetadata::fill(application, app, FileKind::application, std::nullopt);
    EXPECT_EQ(application.version, "812");
    LegacyFile versioned;
    versioned.version = "1.0";
    SupplementalMetadata::fill(versioned, app, FileKind::application, std::nullopt);
    EXPECT_EQ(versioned.version, "1.0");

    testing::writeFile(
        plist,
        "<plist><dict><key>CFBundleShortVersionString</key><string>2.1</string></dict></plist>");
    EXPECT_EQ(bundleVersion(app), "2.1");
    testing::writeFile(
        plist, "<plist><dict><key>CFBundleVersion</key><integer>4</integer></dict></plist>");
    EXPECT_FALSE(bundleVersion(app));
    testing::writeFile(plist, "<plist><dict></dict></plist>");
    EXPECT_FALSE(bundleVersion(app));
    EXPECT_FALSE(bundleVersion(folder.file("Missing.app")));
}

// The path /b has no answer prepared, yet the miss still counts as a call and still runs onRead,
// so both totals are 2.
TEST(FakeAttributeSource, AnswersByPathAndCounts) {
    FakeAttributeSource fake;
    AttributeMap map;
    map["kMDItemTitle"] = AttributeValue{std::string("T")};
    fake.answers[FilePath("/a")] = map;
    int seen = 0;
    fake.onRead = [&](const FilePath&) { ++seen; };
    EXPECT_EQ(fake.attributes(FilePath("/a"), FileKind::pdf), map);
    EXPECT_FALSE(fake.attributes(FilePath("/b"), FileKind::pdf));
    EXPECT_EQ(fake.callCount(), 2);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace kel
