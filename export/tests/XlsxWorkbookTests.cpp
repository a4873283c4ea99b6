/*
 * Writes whole workbooks and reads them back with openpyxl in a separate Python process. Most
 * tests go through the fixture's write(), which drives XlsxWorkbookWriter directly, while others
 * use Exporter to see what it leaves on disk. check() runs a script of Python assertions, and its
 * output equals "ok" only if the script reached its end. MiscountingSource announces counts that
 * differ from the records it delivers, which leads into the failure paths. filesIn and workbooksIn
 * then count the files that remain.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "export/ExportError.h"
#include "export/Exporter.h"
#include "export/tests/ExportTestRecords.h"
#include "export/xlsx/XlsxWorkbookWriter.h"
#include "store/FileStore.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::fileRecord;
using testing::testOptions;

// Prefers the system interpreter, since that is the one which sees a distribution's own openpyxl
// package. A different python3 found first in PATH may not.
const char* python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

bool haveOpenpyxl() {
    // A missing interpreter and a missing module both give a nonzero status, so either one counts
    // as not installed.
    return std::system((std::string(python()) + " -c 'import openpyxl' 2>/dev/null").c_str()) == 0;
}

// Runs `script` with the workbook's path as sys.argv[1] (and `second` as
// sys.argv[2]) and openpyxl's workbook as `wb`; the script's output.
std::string check(const fs::path& workbook, const std::string& script,
                  const fs::path& second = {}) {
    testing::TemporaryFolder folder;
    const fs::path file = std::filesystem::path(folder.path().bytes()) / "check.py";
    // The stream is a temporary object that is closed at the end of this statement, so the script
    // is complete on disk before Python starts.
    std::ofstream(file) << "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                        << script << "\nprint('ok')\n";
    // The quotes keep a path with spaces in one argument and pass an empty `second` as an empty
    // sys.argv[2]. Sending stderr to stdout puts a Python traceback into the result, where the
    // failed comparison prints it.
    const std::string command = std::string(python()) + " '" + file.string() + "' '" +
                                workbook.string() + "' '" + second.string() + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    // The exit status is not looked at. A script that stops early never prints its last line, and
    // a pipe that can't be opened gives an empty text, so neither equals "ok\n".
    return out;
}

std::string pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Looks into subfolders as well but does not count them, so an empty folder left behind adds
// nothing.
size_t filesIn(const fs::path& folder) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory()) ++n;
    return n;
}

// Counts what it is told and delivers the records it holds.
struct MiscountingSource : RecordArraySource {
    MiscountingSource(std::vector<FileRecord> records, int64_t counted, ExportKindCounts kinds)
        : RecordArraySource(std::move(records)), counted(counted), kinds(std::move(kinds)) {}
    // The count is requested separately from the records, so a wrong number here shows up only
    // once the records are delivered.
    int64_t count(const CancellationToken&) const override { return counted; }
    ExportKindCounts kindCounts(const CancellationToken&) const override { return kinds; }
    int64_t counted;
    ExportKindCounts kinds;
};

class XlsxWorkbookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running at all.
        if (!haveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    // Starts the tests from a workbook with a frozen header, a filter and links. Tests that need
    // sheets per kind, a summary or previews switch those on themselves.
    static ExportOptions modernOptions(std::vector<ColumnID> columns) {
        ExportOptions options = testOptions(std::move(columns), false);
        options.freezeHeader = true;
        options.autoFilter = true;
        options.hyperlinks = true;
        return options;
    }
    // Writes the workbook through the writer with a small row limit.
    fs::path write(const ExportOptions& options, const ExportRecordSource& source,
                   int64_t perSheet = Exporter::kMaxDataRowsPerSheet,
                   const std::string& name = "book.xlsx") {
        ColumnRenderer renderer(options);
        XlsxWorkbookWriter writer(renderer, perSheet);
        // Calls that keep the default name use the same path, so a test that needs two workbooks
        // at once has to name one of them.
        const fs::path path = std::filesystem::path(folder.path().bytes()) / name;
        writer.exportFile(source, FilePath(path.string()), {});
        return path;
    }
    testing::TemporaryFolder folder;
};

TEST_F(XlsxWorkbookTest, SheetsCellTypesFormatsLinksAndSummary) {
    FileRecord folderRecord = fileRecord("/data/Sub", 4096, FileKind::folder);
    folderRecord.isDirectory = true;
    // The lone byte E9 is not valid UTF-8: the cell shows U+FFFD in its place, while the link
    // keeps it as %E9.
    FileRecord image = fileRecord("/data/a b%#\xE9.jpg", 1500000, FileKind::image);
    // Second 0 is midnight UTC on 2001-01-01. With the zone two hours east set below, the cell has
    // to read 02:00.
    image.values.set(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(0)));
    image.values.set(ColumnID::pixelWidth, CellValue::integer(640));
    image.values.set(ColumnID::alphaChannel, CellValue::boolean(true));
    // The 90 seconds are written as a time value with an hour format, which openpyxl returns as a
    // timedelta and not as the number 90.
    image.values.set(ColumnID::duration, CellValue::real(90));
    FileRecord text = fileRecord("/data/notes.txt", 10, FileKind::text);
    ExportOptions options =
        modernOptions({ColumnID::name, ColumnID::size, ColumnID::date, ColumnID::pixelWidth,
                       ColumnID::alphaChannel, ColumnID::duration, ColumnID::path});
    // 1500000 bytes become the number 1.5, so a megabyte is a million bytes here. The unit is part
    // of the number format, which keeps the cell usable in sums.
    options.sizeUnit = SizeUnit::mb;
    options.sheetPerKind = true;
    options.summarySheet = true;
    options.timeZone = "Etc/GMT-2";
    // The image is passed twice on purpose. Its sheet then has two data rows, hence the filter
    // range A1:G3, and the summary counts 2 items with 3000000 bytes.
    const fs::path path = write(options, RecordArraySource({folderRecord, image, text, image}));
    // Only kinds that have records get a sheet, and the summary comes last. Freezing at A2 keeps
    // row 1 in view. rows[5] is the gap between the two summary tables, which is why the second
    // one starts at rows[6]. Both totals leave the folder out.
    EXPECT_EQ(check(path, R"PY(
import datetime
assert wb.sheetnames == ["Folders", "Images", "Text", "Summary"], wb.sheetnames
img = wb["Images"]
assert img.freeze_panes == "A2", img.freeze_panes
assert img.auto_filter.ref == "A1:G3", img.auto_filter.ref
assert all(c.value for c in img[1]) and len(img[1]) == 7, [c.value for c in img[1]]
name, size, date, width, alpha, duration, p = img[2]
assert name.value == "a b%#\ufffd.jpg", name.value
assert name.hyperlink.target == "file:///data/a%20b%25%23%E9.jpg", name.hyperlink.target
assert p.hyperlink.target == "file:///data/a%20b%25%23%E9.jpg"
assert size.value == 1.5 and size.number_format == '#,##0.0 "MB"', (size.value, size.number_format)
assert date.is_date and date.value == datetime.datetime(2001, 1, 1, 2, 0), date.value
assert date.number_format == "m/d/yy h:mm", date.number_format
assert width.value == 640 and width.number_format == "0"
assert alpha.value is True and alpha.data_type == "b", alpha.data_type
assert duration.value == datetime.timedelta(seconds=90), duration.value
assert duration.number_format == "[h]:mm:ss"
assert img["A1"].fill.fgColor.rgb.endswith("CCFFCC"), img["A1"].fill.fgColor.rgb
assert img["A1"].font.b and img["A1"].font.name == "Arial"
f = wb["Folders"]
assert f["A2"].font.b and f["A2"].hyperlink.target == "file:///data/Sub/"
assert f.max_row == 2
s = wb["Summary"]
rows = [[c.value for c in r] for r in s.iter_rows()]
assert rows[0] == ["Kind", "Items", "Total Size (bytes)"], rows
assert rows[1] == ["Folder", 1, 4096] and rows[2] == ["Image", 2, 3000000] and rows[3] == ["Text", 1, 10], rows
assert rows[4] == ["Total (files)", 3, 3000010], rows
assert rows[6] == ["Extension", "Items", "Total Size (bytes)"], rows
assert rows[7] == ["jpg", 2, 3000000] and rows[8] == ["txt", 1, 10] and rows[9] == ["Total (files)", 3, 3000010], rows
)PY"),
              "ok\n");
}

TEST_F(XlsxWorkbookTest, LegacyModeKeepsOneSheetWithoutFreezeFilterOrLinks) {
    ExportOptions options = modernOptions({ColumnID::name, ColumnID::size, ColumnID::version});
    // This option overrides the others: the sheets per kind, the summary, the frozen header, the
    // filter and the links were all requested and none appears. The size is written as the text "2
    // KB" instead of a number, and a missing value as a single space.
    options.legacyCompatible = true;
    options.sheetPerKind = true;
    options.summarySheet = true;
    FileRecord record = fileRecord("/data/a.txt", 2048, FileKind::text);
    const fs::path path = write(options, RecordArraySource({record}));
    EXPECT_EQ(check(path, R"PY(
assert wb.sheetnames == ["Files"], wb.sheetnames
ws = wb["Files"]
assert ws.freeze_panes is None and ws.auto_filter.ref is None
assert ws["A2"].hyperlink is None
assert ws["B2"].value == "2 KB", ws["B2"].value
assert ws["C2"].value == " ", repr(ws["C2"].value)
)PY"),
              "ok\n");
}

TEST_F(XlsxWorkbookTest, ContinuationSheetsEachWithAHeader) {
    ExportOptions options = modernOptions({ColumnID::name});
    // Seven records at three to a sheet are split 3, 3 and 1, and the header row makes that 4, 4
    // and 2 rows. Numbering starts at 0, so the second sheet opens with file3.txt. Each filter
    // covers just the rows of its own sheet.
    const fs::path path = write(options, RecordArraySource(testing::numberedRecords(7)), 3);
    EXPECT_EQ(check(path, R"PY(
assert wb.sheetnames == ["Files", "Files (2)", "Files (3)"], wb.sheetnames
assert [wb[n].max_row for n in wb.sheetnames] == [4, 4, 2]
for n in wb.sheetnames:
    assert wb[n]["A1"].value and wb[n]["A1"].font.b, wb[n]["A1"].value
assert wb["Files (3)"].auto_filter.ref == "A1:A2", wb["Files (3)"].auto_filter.ref
assert wb["Files (2)"]["A2"].value == "file3.txt"
)PY"),
              "ok\n");
}

// Catches ExportError alone. Another exception type passes through and fails the test instead of
// being taken for an expected message.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ExportError& e) {
        return e.message();
    }
    return "no failure";
}

TEST_F(XlsxWorkbookTest, CountChecksAndTheirMessages) {
    ExportOptions options = modernOptions({ColumnID::name});
    // With everything on one run of sheets the total is compared with the count, and one missing
    // record is enough to fail.
    MiscountingSource short9(testing::numberedRecords(9), 10, {});
    EXPECT_EQ(failureOf([&] { write(options, short9); }),
              "the source counted 10 records but delivered 9");

    options.sheetPerKind = true;
    std::vector<FileRecord> kinds;
    for (int i = 0; i < 3; ++i)
        kinds.push_back(fileRecord("/d/i" + std::to_string(i), 1, FileKind::image));
    for (int i = 0; i < 2; ++i)
        kinds.push_back(fileRecord("/d/f" + std::to_string(i), 1, FileKind::folder));
    // The images are delivered before the folders, yet the Folders sheet comes first, since sheets
    // follow the order of kinds and not of arrival. Three images at a limit of three fill one
    // sheet exactly and must not open an empty second one.
    MiscountingSource perKind(kinds, 5, {{FileKind::image, 3}, {FileKind::folder, 2}});
    const fs::path path = write(options, perKind, 3);
    EXPECT_EQ(check(path, "assert wb.sheetnames == ['Folders', 'Images'], wb.sheetnames"), "ok\n");

    kinds.push_back(fileRecord("/d/i9", 1, FileKind::image));
    kinds.push_back(fileRecord("/d/i10", 1, FileKind::image));
    // Five images now arrive where three were counted.
    MiscountingSource tooMany(kinds, 5, {{FileKind::image, 3}, {FileKind::folder, 2}});
    EXPECT_EQ(failureOf([&] { write(options, tooMany, 4); }),
              "the source delivered more records than it counted");
    // The folders are missing from the counts per kind, so the first folder record has no sheet to
    // go to.
    MiscountingSource uncounted(kinds, 5, {{FileKind::image, 5}});
    EXPECT_EQ(failureOf([&] { write(options, uncounted); }),
              "the source delivered a folder record it did not count");
    // The per-kind plan makes no check of the total.
    MiscountingSource fewer(kinds, 50, {{FileKind::image, 30}, {FileKind::folder, 20}});
    // Only 7 of 50 announced records arrive. The single-sheet plan above fails when one of ten is
    // missing, so the two plans differ here.
    EXPECT_EQ(failureOf([&] { write(options, fewer); }), "no failure");
}

TEST_F(XlsxWorkbookTest, TheExporterLeavesNoFileAfterAFailure) {
    ExportOptions options = modernOptions({ColumnID::name});
    Exporter exporter(options);
    const FilePath target((std::filesystem::path(folder.path().bytes()) / "out.xlsx").string());
    MiscountingSource short9(testing::numberedRecords(9), 10, {});
    EXPECT_THROW(exporter.exportFile(short9, ExportFormat::xlsx, target), ExportError);
    // Counts everything in the folder, so a partial file under another name would be noticed as
    // well as the target itself.
    EXPECT_EQ(filesIn(std::filesystem::path(folder.path().bytes())), 0u);
    CancellationSource cancel;
    // Cancelled before the export begins, so the token is already set at the first check.
    cancel.cancel();
    EXPECT_THROW(exporter.exportRecordsToFile(testing::numberedRecords(3), ExportFormat::xlsx,
                                              target, cancel.token()),
                 CancellationError);
    EXPECT_EQ(filesIn(std::filesystem::path(folder.path().bytes())), 0u);
    // The same exporter is used again after two failures, which shows that neither left it in a
    // state that blocks the next export.
    exporter.exportRecordsToFile(testing::numberedRecords(3), ExportFormat::xlsx, target);
    EXPECT_EQ(filesIn(std::filesystem::path(folder.path().bytes())), 1u);
}

// The workbook files an in-memory export makes in the temporary folder.
size_t workbooksIn(const fs::path& folder) {
    // Looks at the top level only. Searching with rfind from position 0 can match only at the
    // start of the name, so it serves as a prefix test.
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("workbook-", 0) == 0) ++n;
    return n;
}

TEST_F(XlsxWorkbookTest, InMemoryExportLeavesNoTemporaryFile) {
    // Tests running beside this one export workbooks too, so this one gets a
    // temporary folder of its own.
    const fs::path runtime = fs::path(folder.path().bytes()) / "run";
    fs::create_directory(runtime);
    // The XDG rules ask for a runtime folder that only its owner can use.
    fs::permissions(runtime, fs::perms::owner_all);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string savedRuntime = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path temporary = FileStore::temporaryFolder().bytes();
    // Guards the counts below: if the folder did not follow the variable, they would include
    // workbooks of tests running at the same time.
    ASSERT_EQ(temporary, runtime / "KelvaneKit");
    const size_t before = workbooksIn(temporary);
    Exporter exporter(modernOptions({ColumnID::name}));
    std::string bytes = exporter.exportRecords(testing::numberedRecords(5), ExportFormat::xlsx);
    // An xlsx file is a zip archive, and those begin with "PK".
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    EXPECT_EQ(workbooksIn(temporary), before);
    const fs::path copy = std::filesystem::path(folder.path().bytes()) / "memory.xlsx";
    std::ofstream(copy, std::ios::binary) << bytes;
    // Five records and the header make six rows.
    EXPECT_EQ(check(copy, "assert wb['Files'].max_row == 6"), "ok\n");

    MiscountingSource short9(testing::numberedRecords(9), 10, {});
    EXPECT_THROW(exporter.exportData(short9, ExportFormat::xlsx), ExportError);
    // A failed export has to remove its temporary workbook just as a successful one does.
    EXPECT_EQ(workbooksIn(temporary), before);
    // A variable that was not set is removed again, because an empty value is not the same as
    // none.
    if (saved)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(XlsxWorkbookTest, LinkLimitsAndLongTexts) {
    std::vector<FileRecord> records;
    // One more than the 65530 links a sheet may hold. The links fill rows 2 to 65531, and the last
    // record, in row 65532, still gets its cell but no link.
    for (int i = 0; i < 65531; ++i) records.push_back(fileRecord("/d/" + std::to_string(i)));
    // The two paths lie on either side of the limit: a URL of 2079 characters is still linked and
    // one of 2080 is written as plain text.
    FileRecord longURL = fileRecord("/" + std::string(2072, 'u'));  // "file://" + 2073 = 2080
    FileRecord fits = fileRecord("/" + std::string(2071, 'u'));     // 2079
    FileRecord longName = fileRecord("/d/long");
    // Replaces the name cell only. The path stays short, so this row tests the cut to 32767 units
    // and not the link limit.
    longName.values.set(ColumnID::name, CellValue::text(std::string(40000, 'n')));
    ExportOptions options = modernOptions({ColumnID::name});
    const fs::path small = write(options, RecordArraySource({longURL, fits, longName}));
    EXPECT_EQ(check(small, R"PY(
ws = wb["Files"]
assert ws["A2"].hyperlink is None
assert ws["A3"].hyperlink is not None
assert len(ws["A4"].value) == 32767
)PY"),
              "ok\n");
    // openpyxl takes minutes over 65,000 links: read the sheet's XML instead.
    const fs::path many =
        write(options, RecordArraySource(records), Exporter::kMaxDataRowsPerSheet, "many.xlsx");
    // check() loads its first argument with openpyxl, so the small workbook goes there and the
    // script opens the large one itself through sys.argv[2].
    EXPECT_EQ(check(small, R"PY(
import re, zipfile
xml = zipfile.ZipFile(sys.argv[2]).read("xl/worksheets/sheet1.xml").decode()
refs = re.findall(r'<hyperlink ref="([A-Z]+[0-9]+)"', xml)
assert len(refs) == 65530, len(refs)
assert refs[-1] == "A65531" and "A65532" not in refs, refs[-1]
assert '<c r="A65532" ' in xml
)PY",
                    many),
              "ok\n");
}

TEST_F(XlsxWorkbookTest, EmbeddedPreviewsAndRowHeights) {
    ExportOptions options = modernOptions({ColumnID::name});
    options.includeThumbnails = true;
    // Without a picture the row keeps the normal height of 16, just like the text record, whose
    // kind takes no preview.
    options.thumbnailProvider = [](const FileRecord& r) -> std::optional<std::string> {
        if (r.url.bytes().find("nothumb") != std::string::npos) return std::nullopt;
        return pngOf(1000, 500);
    };
    // Rows 2 and 5 get a picture, which gives the two embedded images and the heights 16, 85, 16,
    // 16, 85 counted from the header.
    std::vector<FileRecord> records = {fileRecord("/d/a.png", 1, FileKind::image),
                                       fileRecord("/d/t.txt", 1, FileKind::text),
                                       fileRecord("/d/nothumb.png", 1, FileKind::image),
                                       fileRecord("/d/b.mov", 1, FileKind::video)};
    Exporter exporter(options);
    const fs::path path = std::filesystem::path(folder.path().bytes()) / "pictures.xlsx";
    std::ofstream(path, std::ios::binary) << exporter.exportRecords(records, ExportFormat::xlsx);
    // Without Pillow openpyxl drops every embedded picture while reading, so
    // the count below needs it (python3-pil).
    EXPECT_EQ(check(path, R"PY(
import PIL
ws = wb["Files"]
assert len(ws._images) == 2, len(ws._images)
assert ws["A1"].value == "Preview" and ws["B1"].value is not None
heights = [ws.row_dimensions[r].height for r in range(1, 6)]
assert heights == [16, 85, 16, 16, 85], heights
assert ws.column_dimensions["A"].width > 32
)PY"),
              "ok\n");
}

TEST_F(XlsxWorkbookTest, PreviewFilesStayInsideImgAndGoWhenTheExportFails) {
    ExportOptions options = modernOptions({ColumnID::name});
    options.includeThumbnails = true;
    options.thumbnailsToFolder = true;
    // As a path this prefix would lead out of img. Its slashes are replaced, so it ends up as the
    // harmless start of a file name, ".._x_".
    options.thumbnailFilePrefix = "../x/";
    options.thumbnailProvider = [](const FileRecord&) -> std::optional<std::string> {
        return pngOf(300, 200);
    };
    // The text record takes no preview and uses up no number, so the PDF in the third row gets
    // 00000002 and the cell between them stays empty.
    std::vector<FileRecord> records = {fileRecord("/d/beach.png", 1, FileKind::image),
                                       fileRecord("/d/t.txt", 1, FileKind::text),
                                       fileRecord("/d/c.pdf", 1, FileKind::pdf)};
    Exporter exporter(options);
    // The export goes one level below the test's folder, so a file that escaped upwards would
    // still be included in the count of that folder.
    const fs::path out = std::filesystem::path(folder.path().bytes()) / "out";
    fs::create_directories(out);
    exporter.exportRecordsToFile(records, ExportFormat::xlsx, FilePath((out / "b.xlsx").string()));
    EXPECT_TRUE(fs::exists(out / "img" / ".._x_00000001_beach.jpg"));
    EXPECT_TRUE(fs::exists(out / "img" / ".._x_00000002_c.jpg"));
    // The workbook and two pictures, nothing outside.
    EXPECT_EQ(filesIn(std::filesystem::path(folder.path().bytes())), 3u);
    // In this mode the cells hold the names of the picture files and nothing is embedded in the
    // sheet.
    EXPECT_EQ(check(out / "b.xlsx", R"PY(
import PIL
ws = wb["Files"]
assert ws["A1"].value == "Preview Name"
assert [ws["A%d" % r].value for r in (2, 3, 4)] == [".._x_00000001_beach.jpg", None, ".._x_00000002_c.jpg"]
assert len(ws._images) == 0
)PY"),
              "ok\n");

    // Starts again from an empty folder, so files of the successful export can't be mistaken for
    // leftovers.
    fs::remove_all(out);
    fs::create_directories(out);
    // Three of ten announced records arrive, so the shortage can be known only after the last of
    // them. By the end neither the workbook nor a preview file may remain.
    MiscountingSource failing(records, 10, {});
    EXPECT_THROW(
        exporter.exportFile(failing, ExportFormat::xlsx, FilePath((out / "b.xlsx").string())),
        ExportError);
    EXPECT_EQ(filesIn(out), 0u);
}

}  // namespace
}  // namespace kel
