/*
 * Runs extractItem on real files in a temporary folder and checks the columns, kind and issues
 * that come back in modern and legacy mode. A test builds options with modernOptions or
 * ExtractionOptions::legacy, sets what it needs on an ExtractionContext, calls the fixture's
 * extract and reads single columns through cell. The context holds plain pointers to the attribute
 * source, hooks and gate, which are locals of the test and must outlive the call. The
 * ColumnSources tests at the end touch no files and call the column-filling helpers on hand-made
 * records and paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "metadata/ColumnSources.h"
#include "metadata/MetadataExtractor.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::TemporaryFolder;
using testing::writeFile;

// A 3×2 red PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00"
    "\x02\x08"
    "\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
    "\x41\x0c"
    "\x70\x16\x00\x41\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

// Goes through a ScanProfile and extractionOptions rather than setting the options directly, so
// the conversion from profile to options is tested too. With no arguments checksums, folder sizes
// and quick scan are all off.
ExtractionOptions modernOptions(bool checksums = false, bool folderSizes = false,
                                bool quick = false) {
    ScanProfile profile;
    profile.name = "Test";
    profile.calculateChecksums = checksums;
    profile.calculateFolderSizes = folderSizes;
    profile.quickScan = quick;
    return extractionOptions(profile, MetadataMode::modern);
}

// Returns a copy, so cell(extract(...), column) stays valid after the temporary item is gone. An
// empty result means the column was not written at all, which the tests keep apart from a stored 0
// or an empty text.
std::optional<CellValue> cell(const ExtractedItem& item, ColumnID column) {
    if (const CellValue* c = item.values.find(column)) return *c;
    return std::nullopt;
}

class ExtractorFixture : public ::testing::Test {
  protected:
    // Later tests rely on these exact contents: notes.txt is 12 bytes, photo.png is 3 by 2 pixels,
    // sound.wav has 2 channels and paper.pdf has 3 pages.
    void SetUp() override {
        writeFile(dir.file("notes.txt"), "hello world\n");
        writeFile(dir.file("photo.png"), kPng);
        writeFile(dir.file("sound.wav"), testing::makeWav(8000, 2, 0.5));
        writeFile(dir.file("paper.pdf"), testing::makePdf(3));
        // Of no type by name or content (a text dotfile would be plain text).
        writeFile(dir.file(".hidden"), std::string("\0\x01", 2));
        ::mkdir(dir.file("sub").c_str(), 0755);
        // These two files are what gives "sub" its folderFilesCount of 2.
        writeFile(dir.file("sub").appending("a.bin"), std::string(100, 'a'));
        writeFile(dir.file("sub").appending("b.bin"), std::string(50, 'b'));
        ::symlink("notes.txt", dir.file("link").c_str());
        ::mkfifo(dir.file("pipe").c_str(), 0644);
    }
    // The temporary folder is passed as the scan root, so an item directly inside it has level 1.
    // The caller states whether the name is a directory; nothing here looks it up.
    ExtractedItem extract(const std::string& name, bool isDirectory,
                          const ExtractionOptions& options, const ExtractionContext& context = {}) {
        return extractItem(dir.file(name), isDirectory, dir.path(), options, context);
    }
    // GoogleTest constructs a new fixture for each test, so files that one test adds are not seen
    // by another.
    TemporaryFolder dir;
};

// The absent lists matter as much as the present ones: in modern mode a column that does not apply
// to a kind is left out, not filled with 0 or empty text. The link is of kind other although its
// target is a text file, and neither it nor the pipe gets a digest. Opening a pipe that has no
// writer for reading would normally block.
TEST_F(ExtractorFixture, EveryKindGetsItsColumns) {
    // Checksums and folder sizes are both on, so a digest missing from the folder, link or pipe is
    // due to the kind of item and not to the options.
    ExtractionOptions options = modernOptions(true, true);
    // A column named in neither list is not checked for that item.
    struct Case {
        const char* name;
        bool isDirectory;
        FileKind kind;
        std::vector<ColumnID> present;
        std::vector<ColumnID> absent;
    } cases[] = {
        {"notes.txt",
         false,
         FileKind::text,
         {ColumnID::name, ColumnID::date, ColumnID::kind, ColumnID::size,
          ColumnID::folderFilesCount, ColumnID::path, ColumnID::parentFolder, ColumnID::location,
          ColumnID::level, ColumnID::md5, ColumnID::sha256},
         {ColumnID::audioBitDepth, ColumnID::tags, ColumnID::duration, ColumnID::totalBitRate}},
        {"photo.png",
         false,
         FileKind::image,
         {ColumnID::pixelWidth, ColumnID::pixelHeight, ColumnID::dimensions, ColumnID::md5},
         {ColumnID::audioBitDepth, ColumnID::duration}},
        {"sound.wav",
         false,
         FileKind::audio,
         {ColumnID::duration, ColumnID::audioChannels, ColumnID::audioSampleRate, ColumnID::md5},
         {ColumnID::pixelWidth}},
        {"paper.pdf",
         false,
         FileKind::pdf,
         {ColumnID::numberOfPages, ColumnID::md5},
         {ColumnID::duration}},
        {"sub",
         true,
         FileKind::folder,
         {ColumnID::size, ColumnID::folderFilesCount},
         {ColumnID::md5, ColumnID::sha256}},
        {"link",
         false,
         FileKind::other,
         {ColumnID::name, ColumnID::date},
         {ColumnID::md5, ColumnID::sha256}},
        {"pipe",
         false,
         FileKind::other,
         {ColumnID::name, ColumnID::size},
         {ColumnID::md5, ColumnID::sha256}},
        {".hidden", false, FileKind::other, {ColumnID::name, ColumnID::md5}, {}},
    };
    for (const Case& c : cases) {
        ExtractedItem item = extract(c.name, c.isDirectory, options);
        EXPECT_EQ(item.kind, c.kind) << c.name;
        for (ColumnID column : c.present)
            EXPECT_TRUE(cell(item, column)) << c.name << " lacks " << rawValue(column);
        for (ColumnID column : c.absent)
            EXPECT_FALSE(cell(item, column)) << c.name << " has " << rawValue(column);
        // Both identifiers must be set for anything that exists, including the link and the pipe;
        // a vanished item has neither.
        EXPECT_TRUE(item.fileNumber && item.device) << c.name;
        EXPECT_TRUE(item.issues.empty()) << c.name;
    }

    ExtractedItem notes = extract("notes.txt", false, options);
    // "hello world" is 11 bytes and the newline makes 12; the digest below covers the newline as
    // well.
    EXPECT_EQ(cell(notes, ColumnID::size), CellValue::integer(12));
    EXPECT_EQ(cell(notes, ColumnID::md5), CellValue::text("6f5902ac237024bdd0c176cb93063dc4"));
    EXPECT_EQ(cell(notes, ColumnID::level), CellValue::integer(1));
    // A file's location is the folder that holds it, while a folder's location, checked for "sub"
    // below, is its own path. The parentFolder column is the enclosing folder's name in both
    // cases.
    EXPECT_EQ(cell(notes, ColumnID::location), CellValue::text(dir.path().text()));
    EXPECT_EQ(cell(notes, ColumnID::parentFolder), CellValue::text(dir.path().name()));

    ExtractedItem sub = extract("sub", true, options);
    EXPECT_EQ(cell(sub, ColumnID::folderFilesCount), CellValue::integer(2));
    EXPECT_EQ(cell(sub, ColumnID::location), CellValue::text(dir.file("sub").text()));
    EXPECT_EQ(cell(sub, ColumnID::parentFolder), CellValue::text(dir.path().name()));
    EXPECT_EQ(cell(extract("paper.pdf", false, options), ColumnID::numberOfPages)->intValue(), 3);
    EXPECT_EQ(cell(extract("photo.png", false, options), ColumnID::dimensions),
              CellValue::text("3 x 2"));
    EXPECT_EQ(cell(extract("sound.wav", false, options), ColumnID::audioChannels)->intValue(), 2);
}

// A quick scan drops what must be parsed from the content, such as pixelWidth, yet modern mode
// still hashes when checksums are on. Legacy quick options give no digest for notes.txt.
TEST_F(ExtractorFixture, QuickScansKeepFileSystemValuesAndModernChecksums) {
    ExtractedItem photo = extract("photo.png", false, modernOptions(true, false, true));
    EXPECT_TRUE(cell(photo, ColumnID::md5));
    EXPECT_FALSE(cell(photo, ColumnID::pixelWidth));
    EXPECT_FALSE(cell(extract("link", false, modernOptions(true, false, true)), ColumnID::md5));

    // Only the first argument differs from the legacy options in
    // LegacyFolderChecksumsAreEmptyText.
    ExtractionOptions legacyQuick = ExtractionOptions::legacy(true, true, true, true, false, true,
                                                              false, LastOpenedSource::spotlight);
    ExtractedItem legacy = extract("notes.txt", false, legacyQuick);
    // Legacy writes 0 for a text file's bit depth, where modern mode leaves the column out.
    EXPECT_EQ(cell(legacy, ColumnID::audioBitDepth), CellValue::integer(0));
    EXPECT_FALSE(cell(legacy, ColumnID::md5));
    EXPECT_FALSE(cell(legacy, ColumnID::dateLastOpened));
}

TEST_F(ExtractorFixture, LegacyFolderChecksumsAreEmptyText) {
    ExtractionOptions legacy = ExtractionOptions::legacy(false, true, true, true, false, true,
                                                         false, LastOpenedSource::spotlight);
    FakeAttributeSource source;
    ExtractionContext context;
    context.attributeSource = &source;
    ExtractedItem sub = extract("sub", true, legacy, context);
    EXPECT_EQ(source.callCount(), 1);  // legacy asks the attribute source for every item
    // The cell is present and holds empty text. In modern mode the same folder has no md5 cell, so
    // code that reads both modes must handle both forms.
    EXPECT_EQ(cell(sub, ColumnID::md5), CellValue::text(""));
    EXPECT_EQ(cell(sub, ColumnID::sha256), CellValue::text(""));
    EXPECT_EQ(cell(sub, ColumnID::size),
              CellValue::integer(0));  // sizes off: an empty size becomes 0
    EXPECT_EQ(cell(sub, ColumnID::tags), CellValue::text(""));
}

TEST_F(ExtractorFixture, ModernAsksAttributesOnlyWhereTheyAnswer) {
    // The upper-case extension shows that the match ignores case, and the false content that the
    // name is enough for the attributes to be asked for.
    writeFile(dir.file("Report.DOCX"), "not really a document");
    FakeAttributeSource source;
    int spotlightCalls = 0;
    ExtractionHooks hooks;
    // The hook counts apart from the source, so the test sees that both are passed over for
    // notes.txt and both reached once for the document.
    hooks.beforeSpotlight = [&](const FilePath&) { ++spotlightCalls; };
    ExtractionContext context;
    context.attributeSource = &source;
    context.hooks = &hooks;
    // The counters add up over the two extractions, so the plain text file has to come first,
    // while 0 is still the expected count.
    extract("notes.txt", false, modernOptions(), context);
    EXPECT_EQ(source.callCount(), 0);
    EXPECT_EQ(spotlightCalls, 0);
    extract("Report.DOCX", false, modernOptions(), context);
    EXPECT_EQ(source.callCount(), 1);
    EXPECT_EQ(spotlightCalls, 1);
}

// A file may disappear between listing and extraction. No exception is expected: values that
// follow from the path stay, size falls back to 0 and the file count to 1, and date, digest and
// identifiers are left unset.
TEST_F(ExtractorFixture, AVanishedItemKeepsItsPathValues) {
    ExtractedItem gone = extract("gone.txt", false, modernOptions(true));
    EXPECT_EQ(cell(gone, ColumnID::name), CellValue::text("gone.txt"));
    EXPECT_EQ(cell(gone, ColumnID::size), CellValue::integer(0));
    EXPECT_EQ(cell(gone, ColumnID::folderFilesCount), CellValue::integer(1));
    EXPECT_EQ(cell(gone, ColumnID::level), CellValue::integer(1));
    EXPECT_FALSE(cell(gone, ColumnID::date));
    EXPECT_FALSE(cell(gone, ColumnID::md5));
    EXPECT_FALSE(gone.fileNumber);
    EXPECT_FALSE(gone.device);
}

// A file whose name gives no type is typed by its name pattern or first
// bytes, as file managers do; a quick scan reads no bytes, so a file that
// only its bytes would type stays unknown.
TEST_F(ExtractorFixture, FilesWithoutATypedNameAreTypedByTheirContent) {
    writeFile(dir.file("README"), "Read me first.\n");
    writeFile(dir.file("Makefile"), "all:\n\ttrue\n");
    writeFile(dir.file("copyright"), "Copyright 2026 someone.\nLicensed as it says.\n");
    // The length is given because the content starts with a zero byte, at which a string built
    // from the bare literal would end.
    writeFile(dir.file("blob"), std::string("\x00\x01\x02\xff\xfe", 5));
    writeFile(dir.file("picture"), kPng);
    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {{"README", FileKind::text},
                 {"Makefile", FileKind::text},
                 {"copyright", FileKind::text},
                 {"blob", FileKind::other},
                 {"picture", FileKind::image}};
    for (const auto& c : cases) {
        const ExtractedItem item = extract(c.name, false, modernOptions());
        EXPECT_EQ(item.kind, c.kind) << c.name;
        const std::optional<CellValue> kindText = cell(item, ColumnID::kind);
        // Must come before the comparisons: an empty optional differs from any value, so a missing
        // kind would pass the EXPECT_NE below.
        ASSERT_TRUE(kindText) << c.name;
        if (c.kind == FileKind::other)
            EXPECT_EQ(kindText, cell(extract("blob", false, modernOptions()), ColumnID::kind));
        else
            EXPECT_NE(kindText, CellValue::text("Unknown")) << c.name;
    }
    // The third argument turns on quick scan. The same file is an image in the loop above, where
    // its first bytes are read.
    EXPECT_EQ(extract("picture", false, modernOptions(false, false, true)).kind, FileKind::other);
}

TEST_F(ExtractorFixture, ACancellationWhileHashingReachesTheCaller) {
    // Only a hashing error leaves the digest out; a cancelled scan must not
    // be taken for an unreadable file.
    CancellationSource source;
    // Cancelling before the extraction starts makes the outcome independent of timing.
    source.cancel();
    ExtractionContext context;
    context.cancellation = source.token();
    EXPECT_THROW(extract("notes.txt", false, modernOptions(true), context), CancellationError);
    // The same file hashes when nothing is cancelled.
    EXPECT_TRUE(cell(extract("notes.txt", false, modernOptions(true)), ColumnID::md5));
}

// The fake source sleeps 300000 microseconds, 0.3 s, on a read. The extraction must still return
// an item, flagged as timed out, instead of failing.
TEST_F(ExtractorFixture, ATrippedGateFlagsTheItemAndKeepsFileSystemValues) {
    MediaGate blocking(1, 0.05, 0, 60);
    FakeAttributeSource slow;
    slow.onRead = [](const FilePath&) { ::usleep(300000); };
    ExtractionContext context;
    context.attributeSource = &slow;
    context.blockingGate = &blocking;
    ExtractedItem item;
    // All four rounds share one gate, so its state carries over from one to the next; only the
    // last item is examined.
    for (int i = 0; i < 4; ++i) item = extract("sound.wav", false, modernOptions(), context);
    EXPECT_TRUE(item.issues.contains(RecordIssues::metadataTimedOut()));
    EXPECT_TRUE(cell(item, ColumnID::size));
    // The duration does not depend on the attribute source: EveryKindGetsItsColumns finds it with
    // no source set.
    EXPECT_TRUE(cell(item, ColumnID::duration));
}

// applyAttributes changes the record in place. "7/12" keeps the part before the slash, giving
// track 7; a date where a year number is expected gives 0; and two architectures add "(Universal)"
// to the type already in the record.
TEST(ColumnSources, AttributeTableRules) {
    auto list = [](std::vector<std::string> items) {
        AttributeValue::List out;
        for (auto& s : items) out.push_back(AttributeValue{s});
        return AttributeValue{out};
    };
    AttributeMap attributes;
    attributes["kMDItemExecutableArchitectures"] = list({"arm64", "x86_64"});
    attributes["kMDItemAudioTrackNumber"] = AttributeValue{std::string("7/12")};
    attributes["kMDItemRecordingYear"] = AttributeValue{TimePoint()};
    attributes["kMDItemPixelHeight"] = AttributeValue{NumberValue::integer(10)};
    LegacyFile record;
    record.type = "Application";
    applyAttributes(attributes, record, MetadataMode::modern);
    EXPECT_EQ(record.type, "Application (Universal)");
    EXPECT_EQ(record.trackNumber, NumberValue::integer(7));
    EXPECT_EQ(record.year, NumberValue::integer(0));
    EXPECT_FALSE(record.pixelHeight);  // a height without a width writes neither
    EXPECT_EQ(record.tags, "");
    EXPECT_EQ(architectureText("x86_64"), "Intel");
    EXPECT_EQ(architectureText("arm64"), "Apple");
}

// The audio fields are replaced as a set. The record starts with 24 bits at 96000 Hz and the media
// reports 44100 Hz without a bit depth, so the 24 is cleared; keeping it would pair values from
// two sources.
TEST(ColumnSources, MediaMergePrefersAttributesAndReplacesAudioFormatTogether) {
    LegacyFile record;
    record.name = "clip.m4a";
    record.audioBitDepth = NumberValue::integer(24);
    record.audioSampleRate = NumberValue::real(96000);
    AVInfo media;
    media.audioChannels = 2;
    media.audioSampleRate = 44100;
    // A duration of 0 counts as unknown, so the record's duration stays unset.
    media.durationSeconds = 0;
    mergeMedia(media, {}, record, false, MetadataMode::legacy);
    EXPECT_EQ(record.audioChannels, NumberValue::integer(2));
    EXPECT_EQ(record.audioSampleRate, NumberValue::real(44100));
    EXPECT_FALSE(record.audioBitDepth);
    EXPECT_FALSE(record.duration);
    EXPECT_EQ(record.title, "clip.m4a");  // legacy falls back to the file name
}

// For /data/music/x/y.mp3 under /data/music the components x and y.mp3 remain, so the level is 2.
// The root itself is 0. Only the leading root is taken off, so the second "m" in /m/a/m/b still
// counts. An item outside the root is counted from the top of the file system.
TEST(ColumnSources, LevelCountsComponentsBelowTheRoot) {
    struct Case {
        const char* item;
        const char* root;
        int64_t level;
    } cases[] = {
        {"/data/music/x/y.mp3", "/data/music", 2},
        {"/data/music", "/data/music", 0},
        {"/a/b", "", 2},
        {"/m/a/m/b", "/m", 3},
        {"/elsewhere/f", "/data", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemLevel(FilePath(c.item), FilePath(c.root)), c.level) << c.item;
    CellMap values;
    setExtractorColumns(values, FilePath("/a/b/c.txt"), FilePath("/a"), FileKind::text);
    EXPECT_EQ(*values.find(ColumnID::location), CellValue::text("/a/b"));
    EXPECT_EQ(*values.find(ColumnID::parentFolder), CellValue::text("b"));
    // The same map is used again, so this call must overwrite both columns. The location is "/a/b"
    // both times but by different rules: the file's folder first, then the folder itself.
    setExtractorColumns(values, FilePath("/a/b"), FilePath("/a"), FileKind::folder);
    EXPECT_EQ(*values.find(ColumnID::location), CellValue::text("/a/b"));
    EXPECT_EQ(*values.find(ColumnID::parentFolder), CellValue::text("a"));
}

}  // namespace
}  // namespace kel
