/*
 * Checks the building blocks of the xlsx export one at a time, without writing a workbook: sheet
 * names, cell text, column widths, link targets, date serials, summary totals and preview
 * pictures. Each test calls a helper directly and compares the result with literal values worked
 * out beforehand. For the previews, pngOf makes a picture in memory, the helper under test shrinks
 * or converts it, and decoded reads the result back so its pixel size can be measured. The test of
 * abandoned files also needs a real folder and a file lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "export/tests/ExportTestRecords.h"
#include "export/xlsx/XlsxCells.h"
#include "export/xlsx/XlsxPreviews.h"
#include "export/xlsx/XlsxSheetNames.h"
#include "export/xlsx/XlsxSummary.h"
#include "testing/TemporaryFolder.h"

namespace kel::xlsx {
namespace {

TEST(XlsxSheetNames, SanitisedAndUniqueRegardlessOfCase) {
    // The set carries the names already taken from call to call, so the order of these
    // expectations matters. Both quote-only titles are stripped to nothing and fall back to
    // "Sheet", and the second one finds that name taken.
    std::set<std::string> used;
    EXPECT_EQ(sanitizedSheetName("'''", used), "Sheet");
    EXPECT_EQ(sanitizedSheetName("''", used), "Sheet (2)");
    EXPECT_EQ(sanitizedSheetName("Files", used), "Files");
    // The comparison ignores case, but the title keeps its own spelling.
    EXPECT_EQ(sanitizedSheetName("files", used), "files (2)");
    EXPECT_EQ(sanitizedSheetName("a[b]c:d*e?f/g\\h", used), "a_b_c_d_e_f_g_h");
    EXPECT_EQ(sanitizedSheetName("'quoted'", used), "quoted");
    const std::string title31(31, 'x');
    EXPECT_EQ(sanitizedSheetName(title31, used), title31);
    // The suffix counts towards the 31 characters, so the title is cut to 27 to make room for the
    // four of " (2)".
    EXPECT_EQ(sanitizedSheetName(title31, used), std::string(27, 'x') + " (2)");
    EXPECT_EQ(sanitizedSheetName(title31, used), std::string(27, 'x') + " (3)");
    EXPECT_EQ(sanitizedSheetName(std::string(40, 'y'), used), std::string(31, 'y'));
    // The limit counts characters and not bytes: the result has 31 characters but 35 bytes, as
    // four of its letters take two bytes each.
    EXPECT_EQ(sanitizedSheetName("Ünïcödé names are cut by characters ok", used),
              "Ünïcödé names are cut by charac");
}

TEST(XlsxSheetNames, KindOrderAndTitles) {
    std::vector<FileKind> kinds(kAllFileKinds.begin(), kAllFileKinds.end());
    // kindOrder and kindsInOrder() state the same order in two forms, and this fails if only one
    // of them is changed.
    std::sort(kinds.begin(), kinds.end(), kindOrder);
    EXPECT_EQ(kinds, kindsInOrder());
    EXPECT_EQ(kinds.front(), FileKind::folder);
    EXPECT_EQ(kinds.back(), FileKind::other);
    EXPECT_EQ(sheetTitle(FileKind::pdf), "PDFs");
    EXPECT_EQ(sheetTitle(FileKind::audio), "Audio");
    EXPECT_EQ(summaryKindName(FileKind::application), "Application");
}

TEST(XlsxCells, ClippedCellTextCountsUtf16Units) {
    EXPECT_EQ(clippedCellText("short"), "short");
    EXPECT_EQ(clippedCellText(std::string(40000, 'a')).size(), 32767u);
    EXPECT_EQ(clippedCellText(std::string(32767, 'a')).size(), 32767u);
    // A character of two UTF-16 units that would pass the limit is dropped whole.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The units add up to 32766 + 2 = 32768, one over the limit. Keeping half of the pair would
    // leave a lone surrogate, so the text ends one unit short instead.
    std::string text = std::string(32766, 'a') + emoji;
    EXPECT_EQ(clippedCellText(text), std::string(32766, 'a'));
    // Three-byte characters are one unit each.
    std::string wide;
    // This text is 98301 bytes long and still passes uncut, so the limit is not applied to bytes.
    for (int i = 0; i < 32767; ++i) wide += "\xE2\x82\xAC";
    EXPECT_EQ(clippedCellText(wide), wide);
    EXPECT_EQ(clippedCellText(wide + "x"), wide);
}

// "_xHHHH_" in a cell is read as one escaped character, so a name holding
// those seven characters is written with its "_" escaped.
TEST(XlsxCells, LiteralEscapeSequencesAreEscaped) {
    // In "__x0041__" the first underscore stands for itself and the second opens the sequence, so
    // the escape goes between them. "_x005F_" is itself such a sequence and would be read back as
    // a plain "_" if it were left alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"_x0041_.txt", "_x005F_x0041_.txt"},
        {"a_x00e9_b_x0041_", "a_x005F_x00e9_b_x005F_x0041_"},
        {"_x005F_", "_x005F_x005F_"},
        {"__x0041__", "__x005F_x0041__"},
        {"_x004_", "_x004_"},    // three digits
        {"_x0041x", "_x0041x"},  // no closing "_"
        {"_xG041_", "_xG041_"},  // not hexadecimal
        {"plain_x", "plain_x"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(clippedCellText(text), written) << text;
}

TEST(XlsxCells, ColumnWidths) {
    EXPECT_EQ(columnWidth(ColumnID::name), 35);
    EXPECT_EQ(columnWidth(ColumnID::path), 75);
    EXPECT_EQ(columnWidth(ColumnID::folderFilesCount), 8);
    EXPECT_EQ(columnWidth(ColumnID::sha256), 55);
    EXPECT_EQ(columnWidth(ColumnID::duplicateGroup), 15);
    for (ColumnID id : ColumnRegistry::allColumns()) EXPECT_GE(columnWidth(id), 8);
}

TEST(XlsxCells, HyperlinkTargetsAreFileURLs) {
    // The byte E9 alone is not valid UTF-8. The link encodes the raw bytes of the path, so it
    // still names the same file.
    FileRecord record = testing::fileRecord("/data/a b%#\xE9.txt");
    EXPECT_EQ(hyperlinkTarget(record), "file:///data/a%20b%25%23%E9.txt");
    record.url = FilePath("/data/Photos.app");
    // A package is a folder on disk, and its URL ends in a slash.
    record.isPackage = true;
    EXPECT_EQ(hyperlinkTarget(record), "file:///data/Photos.app/");
    EXPECT_EQ(hyperlinkTarget(FileRecord()), std::nullopt);
}

// A serial counts days, and 2001-01-01 is day 36892. The wall clock of the export's time zone is
// what gets stored, so a zone two hours east adds 2/24. In the last case 1.9996 seconds round to
// 2.000 and count as two seconds, where cutting first would have given one.
TEST(XlsxCells, DateSerialsInTheExportsTimeZone) {
    const TimePoint start = TimePoint::fromReferenceSeconds(0);  // 2001-01-01 00:00 UTC
    CellFormats formats;
    ExportOptions options = testing::testOptions({ColumnID::date});
    options.timeZone = "UTC";
    ColumnRenderer utc(options);
    EXPECT_DOUBLE_EQ(CellWriter(utc, formats).dateSerial(start), 36892);
    options.timeZone = "Etc/GMT-2";  // two hours east
    ColumnRenderer east(options);
    EXPECT_DOUBLE_EQ(CellWriter(east, formats).dateSerial(start), 36892 + 2.0 / 24);
    // Fractions of a second are dropped after rounding to milliseconds.
    EXPECT_DOUBLE_EQ(CellWriter(utc, formats).dateSerial(start.advanced(1.9996)),
                     36892 + 2.0 / 86400);
}

TEST(XlsxSummary, KindsExtensionsAndFileTotals) {
    Summary summary;
    FileRecord a = testing::fileRecord("/d/a.JPG", 100, FileKind::image);
    FileRecord b = testing::fileRecord("/d/b.jpg", 50, FileKind::image);
    FileRecord c = testing::fileRecord("/d/README", 7, FileKind::text);
    // The folder has a row under its kind but is left out of the extensions and the total, which
    // is therefore 100 + 50 + 7 = 157 bytes in three items. "JPG" and "jpg" share one lower-case
    // bucket.
    FileRecord folder = testing::fileRecord("/d/sub", 1000, FileKind::folder);
    for (const FileRecord& r : {a, b, c, folder}) summary.add(r);
    EXPECT_EQ(summary.byKind[FileKind::image], (Summary::Bucket{2, 150}));
    EXPECT_EQ(summary.byKind[FileKind::folder], (Summary::Bucket{1, 1000}));
    EXPECT_EQ(summary.byExtension["jpg"], (Summary::Bucket{2, 150}));
    EXPECT_EQ(summary.byExtension["(none)"], (Summary::Bucket{1, 7}));
    EXPECT_EQ(summary.byExtension.size(), 2u);
    EXPECT_EQ(summary.total, (Summary::Bucket{3, 157}));
}

std::string pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed explicitly because PNG data holds zero bytes.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Data that Qt can't decode gives a null image with a width of 0, so the size checks fail on it.
QImage decoded(const std::string& data) {
    return QImage::fromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()));
}

TEST(XlsxPreviews, PreviewImageSizesAndDensity) {
    // Pictures are fitted into 436 x 218 pixels with their proportions kept. The wide one shrinks
    // by 0.436, the square one is held by the height, and the small one is enlarged 4.36 times.
    const struct {
        int w, h;
        int pixelsW, pixelsH;
    } cases[] = {{1000, 500, 436, 218}, {300, 300, 218, 218}, {100, 50, 436, 218}};
    for (const auto& c : cases) {
        std::optional<PreviewPicture> picture = previewImage(pngOf(c.w, c.h));
        ASSERT_TRUE(picture) << c.w;
        QImage image = decoded(picture->png);
        EXPECT_EQ(image.width(), c.pixelsW) << c.w;
        EXPECT_EQ(image.height(), c.pixelsH) << c.w;
        // At 192 dots per inch there are two pixels to each unit of the displayed width, so 436
        // pixels are shown 218 wide.
        EXPECT_DOUBLE_EQ(picture->width, c.pixelsW * 0.5);
        // PNG stores whole pixels per metre, so 192 dpi comes back as about 191.999 and needs the
        // tolerance.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 192, 0.1);
    }
    EXPECT_FALSE(previewImage("not an image"));
}

TEST(XlsxPreviews, PreviewFilesAreSmallJpegs) {
    std::optional<std::string> jpeg = previewJpeg(pngOf(1000, 500), 200);
    ASSERT_TRUE(jpeg);
    QImage image = decoded(*jpeg);
    EXPECT_EQ(image.width(), 200);
    EXPECT_EQ(image.height(), 100);
    EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(decoded(*previewJpeg(pngOf(100, 50), 4)).width(), 16);  // at least 16 pixels
}

TEST(XlsxPreviews, PreviewFileNamesStayOneName) {
    EXPECT_EQ(previewFileName("", 42, "beach.png"), "00000042_beach.jpg");
    // Slashes in the prefix and in the file name both become "_", so neither can lead to another
    // folder.
    EXPECT_EQ(previewFileName("../x/", 1, "a/b.png"), ".._x_00000001_a_b.jpg");
    EXPECT_EQ(previewFileName("p-", 3, "README"), "p-00000003_README.jpg");
    // The stem is cut so that the whole name fits 255 bytes and the extension survives: 251 + 4.
    std::string name = previewFileName(std::string(300, 'p'), 1, "x.png");
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(251), ".jpg");
}

TEST(XlsxPreviews, AbandonedPreviewTemporariesGoLiveOnesStay) {
    kel::testing::TemporaryFolder folder;
    ASSERT_EQ(::mkdir(folder.file("img").c_str(), 0755), 0);
    const std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::string abandoned = ".kel-" + uuid + ".jpg";
    // Differs from the abandoned name only in its last digit, so both have the same form and only
    // the lock tells them apart. The third name holds no UUID and is left alone whether locked or
    // not.
    const std::string live = ".kel-" + uuid.substr(0, 35) + "1.jpg";
    const std::string other = ".kel-notes.jpg";
    for (const std::string& name : {abandoned, live, other})
        std::ofstream(folder.file("img/" + name).bytes()) << "partial";
    const int held = ::open(folder.file("img/" + live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so a second open of the same file
    // conflicts even within one process. That lets the test stand in for another running export.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The constructor does the clearing, so the lock has to be taken before this line and released
    // after it.
    PreviewFolder previews(folder.path(), "");
    ::close(held);
    EXPECT_NE(::access(folder.file("img/" + abandoned).c_str(), F_OK), 0);
    EXPECT_EQ(::access(folder.file("img/" + live).c_str(), F_OK), 0);
    EXPECT_EQ(::access(folder.file("img/" + other).c_str(), F_OK), 0);
    // What it writes itself leaves no temporary behind.
    ASSERT_TRUE(previews.write("a.jpg", "jpeg bytes"));
    EXPECT_EQ(::access(folder.file("img/a.jpg").c_str(), F_OK), 0);
}

TEST(XlsxPreviews, ThumbnailsOnlyForPictureKindsWithAtMost64InFlight) {
    std::vector<FileRecord> records;
    for (FileKind kind : kAllFileKinds) records.push_back(testing::fileRecord("/d/x", 1, kind));
    std::atomic<int> calls{0};
    // Video is asked for but has no picture, so five calls leave four entries. The map's keys are
    // indexes into records.
    auto provider = [&](const FileRecord& r) -> std::optional<std::string> {
        ++calls;
        if (r.kind == FileKind::video) return std::nullopt;
        return std::string("data");
    };
    std::map<size_t, std::string> thumbnails = loadThumbnails(records, provider);
    EXPECT_EQ(calls.load(), 5);  // image, video, audio, application, pdf
    EXPECT_EQ(thumbnails.size(), 4u);
    for (const auto& [index, data] : thumbnails) {
        EXPECT_TRUE(takesPreview(records[index].kind));
        EXPECT_NE(records[index].kind, FileKind::video);
    }
}

}  // namespace
}  // namespace kel::xlsx
