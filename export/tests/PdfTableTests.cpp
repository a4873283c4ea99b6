/*
 * Checks PDF table export from the outside: documents are built in memory, then poppler's
 * command-line tools report their page count, page size and text. The fixture's helper turns
 * records into bytes, runOn() puts them in a temporary file for a tool, and pageCount() or a text
 * search judges the output. The layout tests need no tool and read column widths straight from
 * PdfTableWriter, which is driven in the order make, append, finish. The failure tests use sources
 * that throw or cancel partway, a sink that refuses bytes and an export without columns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "export/ExportError.h"
#include "export/Exporter.h"
#include "export/pdf/PdfTableExport.h"
#include "export/tests/ExportTestRecords.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::numberedRecords;
using testing::testOptions;

// The exit status is zero only if the shell found pdfinfo and it ran. pdftotext is not probed,
// since poppler-utils installs both.
bool havePoppler() {
    return std::system("pdfinfo -v >/dev/null 2>&1") == 0;
}

// The output of `command` run on `pdf` written to a file.
std::string runOn(const std::string& command, const std::string& pdf) {
    testing::TemporaryFolder folder;
    const auto path = std::filesystem::path(folder.path().bytes()) / "t.pdf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(path, std::ios::binary) << pdf;
    // The lone "-" makes pdftotext print to standard output instead of writing a text file.
    // pdfinfo prints there anyway and takes no output name, so it gets its own command line.
    // Standard error is merged in, so a tool's complaint ends up in the returned text.
    std::string full = command + " '" + path.string() + "' - 2>&1";
    if (command == "pdfinfo") full = "pdfinfo '" + path.string() + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(full.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

int pageCount(const std::string& pdf) {
    std::smatch m;
    std::string info = runOn("pdfinfo", pdf);
    // Output without a page count, such as an error message or nothing at all, gives -1, which no
    // expected count equals.
    if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(m[1]);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Searching on from at + 1, not from the end of the match, counts overlapping matches too:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class PdfTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePoppler()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    }
    static std::string exportRecords(std::vector<FileRecord> records, std::string title = "Docs") {
        ExportOptions options = testOptions({ColumnID::name, ColumnID::size, ColumnID::path});
        options.title = std::move(title);
        return pdfTableBytes(ColumnRenderer(options), RecordArraySource(std::move(records)));
    }
};

// The counts sit on both sides of the page breaks: 30 rows fill page one, the 31st opens page two,
// 30 + 33 = 63 fill that, and the 64th opens page three. With 1000 records, the 970 after page one
// need 30 more pages, 31 in all. No records still give one page.
TEST_F(PdfTableTest, PagesAreA4LandscapeWith30RowsFirstAnd33After) {
    const struct {
        size_t records;
        int pages;
    } cases[] = {{0, 1}, {30, 1}, {31, 2}, {63, 2}, {64, 3}, {1000, 31}};
    for (const auto& c : cases) {
        std::string pdf = exportRecords(numberedRecords(c.records));
        EXPECT_EQ(pageCount(pdf), c.pages) << c.records;
        EXPECT_NE(runOn("pdfinfo", pdf).find("Page size:       841.89 x 595.28 pts (A4)"),
                  std::string::npos);
    }
}

// Forty records take two pages, 30 rows and 10, so a header drawn on each page is found twice.
TEST_F(PdfTableTest, TitleAndCountOnTheFirstPageHeadersOnEvery) {
    std::string text = runOn("pdftotext -layout", exportRecords(numberedRecords(40), "My Title"));
    EXPECT_EQ(occurrences(text, "My Title"), 1u);
    EXPECT_EQ(occurrences(text, "40 items"), 1u);
    EXPECT_EQ(occurrences(text, "Name"), 2u);
    // pdftotext ends each page with a form feed, so text before the first one belongs to page one.
    EXPECT_LT(text.find("40 items"), text.find("\f"));
    EXPECT_NE(text.find("file39.txt"), std::string::npos);
    // With an empty title, a default one opens the page's text.
    EXPECT_EQ(runOn("pdftotext -layout", exportRecords({}, "")).find("Kelvane"), 0u);
    // The document carries the list's name as its title.
    EXPECT_NE(runOn("pdfinfo", exportRecords(numberedRecords(2), "My Title"))
                  .find("Title:           My Title"),
              std::string::npos);
}

TEST_F(PdfTableTest, LongTextsAreCutWithAnEllipsis) {
    std::vector<FileRecord> records = numberedRecords(3);
    // END follows 300 wide letters, so it can appear only if the cell was not cut.
    records[1].values.set(ColumnID::name, CellValue::text(std::string(300, 'w') + "END"));
    std::string text = runOn("pdftotext -layout", exportRecords(records, std::string(200, 'T')));
    EXPECT_NE(text.find("TTT…"), std::string::npos);
    EXPECT_EQ(text.find(std::string(200, 'T')), std::string::npos);
    EXPECT_NE(text.find("ww…"), std::string::npos);
    EXPECT_EQ(text.find("END"), std::string::npos);
}

// Sixty columns never fit one page: the cut cells end with "…" and every
// column left out is named under the title.
TEST_F(PdfTableTest, ColumnsLeftOutAreNamedUnderTheTitle) {
    std::vector<std::string> headers;
    std::vector<std::string> row;
    for (int c = 1; c <= 60; ++c) {
        headers.push_back("Col" + std::to_string(c));
        row.push_back("value" + std::to_string(c) + std::string(20, 'v'));
    }
    std::string sink;
    auto writer = PdfTableWriter::make("Wide", headers, 1, [&](std::string_view b) {
        sink.append(b);
        return true;
    });
    ASSERT_TRUE(writer);
    writer->append(row);
    writer->finish();
    ASSERT_TRUE(writer->ok());
    const std::vector<std::string> leftOut = writer->leftOutColumns();
    ASSERT_FALSE(leftOut.empty());
    // The last column has to be among those dropped and close the list; the punctuation check
    // below relies on that.
    EXPECT_EQ(leftOut.back(), "Col60");
    const std::string text = runOn("pdftotext -layout", sink);
    EXPECT_NE(text.find("v…"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(PdfTableWriter::kLeftOutIntroduction)), std::string::npos);
    const std::string intro =
        text.substr(text.find(std::string(PdfTableWriter::kLeftOutIntroduction)));
    // Names are looked up one at a time, so a line break within the list does no harm. The mark
    // after each name matters: "Col5," cannot match inside "Col50,".
    for (const std::string& name : leftOut)
        EXPECT_NE(intro.find(name + (name == "Col60" ? "." : ",")), std::string::npos) << name;
}

// The command names the columns the document leaves out: the same ones.
TEST_F(PdfTableTest, ColumnsLeftOutAreTheDocumentsOwn) {
    std::vector<ColumnID> many;
    // Six rounds of four columns make 24, more than one page holds.
    for (int i = 0; i < 6; ++i)
        for (ColumnID c : {ColumnID::path, ColumnID::name, ColumnID::size, ColumnID::date})
            many.push_back(c);
    const ColumnRenderer renderer(testOptions(many));
    const RecordArraySource source(numberedRecords(5));
    const std::vector<std::string> leftOut = pdfColumnsLeftOut(renderer, source);
    ASSERT_FALSE(leftOut.empty());
    const std::string text = runOn("pdftotext -layout", pdfTableBytes(renderer, source));
    // Rebuilds the sentence as it is drawn: names A and B follow the introduction as " A, B.".
    std::string line = std::string(PdfTableWriter::kLeftOutIntroduction);
    for (size_t i = 0; i < leftOut.size(); ++i)
        line += " " + leftOut[i] + (i + 1 < leftOut.size() ? "," : ".");
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_TRUE(pdfColumnsLeftOut(ColumnRenderer(testOptions({ColumnID::name})), source).empty());
}

TEST(PdfTableWriterLayout, WidthsComeFromTheHeaderAndTheFirst400Rows) {
    std::string sink;
    auto writer =
        PdfTableWriter::make("t", {"A", "Bbbbbbbbbbbbbbbbbbbbbb", "C"}, 0, [&](std::string_view b) {
            sink.append(b);
            return true;
        });
    ASSERT_TRUE(writer);
    // One more row after these makes 400, and the widths must be settled then, before finish().
    // The 60 letters of that last row still count for the first column, while the second has only
    // its header to go by.
    for (int i = 0; i < 399; ++i) writer->append({"x", "", "y"});
    writer->append({std::string(60, 'm'), "", "y"});
    ASSERT_TRUE(writer->laidOut());
    const std::vector<double> widths = writer->widths();
    // Held to 230, then given the room the page has to spare.
    const double room = PdfTableWriter::kPageWidth - 2 * PdfTableWriter::kMargin;
    EXPECT_GT(widths[0], PdfTableWriter::kMaxColumnWidth);
    EXPECT_LE(widths[0] + widths[1] + widths[2], room + 1e-9);
    EXPECT_GT(widths[1], PdfTableWriter::kMinColumnWidth);  // the header's own width
    EXPECT_LT(widths[1], PdfTableWriter::kMaxColumnWidth);
    EXPECT_DOUBLE_EQ(widths[2], PdfTableWriter::kMinColumnWidth);  // raised to 46
    writer->append({"x", std::string(100, 'W'), "y"});             // row 401 never widens
    EXPECT_EQ(writer->widths(), widths);
    // A second finish() must do no harm: ok() still holds, and the output ends with the marker's
    // five characters plus one byte, hence size - 6.
    writer->finish();
    writer->finish();
    EXPECT_TRUE(writer->ok());
    EXPECT_EQ(sink.rfind("%%EOF"), sink.size() - 6);
}

// Cut columns share the spare room evenly, each up to what its text wants;
// with no room to spare every one stays at 230.
TEST(PdfTableWriterLayout, SpareRoomWidensCutColumnsBeforeTheyAreCut) {
    // A single row falls short of the 400 that settle the layout, so the widths are read only
    // after finish().
    auto widthsOf = [](size_t columns, size_t letters) {
        std::string sink;
        auto writer = PdfTableWriter::make("t", std::vector<std::string>(columns, "H"), 1,
                                           [&](std::string_view b) {
                                               sink.append(b);
                                               return true;
                                           });
        writer->append(std::vector<std::string>(columns, std::string(letters, 'm')));
        writer->finish();
        return writer->widths();
    };
    const double room = PdfTableWriter::kPageWidth - 2 * PdfTableWriter::kMargin;
    // Both columns want more than half the room, so an even share gives each room / 2. Five
    // columns at 230 already need 1150, more than the page is wide, so nothing is left to share.
    const std::vector<double> two = widthsOf(2, 60);
    EXPECT_NEAR(two[0], room / 2, 1e-6);
    EXPECT_NEAR(two[1], room / 2, 1e-6);
    for (double w : widthsOf(5, 60)) EXPECT_DOUBLE_EQ(w, PdfTableWriter::kMaxColumnWidth);
    // Text that wants less than the room gets exactly what it wants.
    const std::vector<double> one = widthsOf(1, 30);
    EXPECT_GT(one[0], PdfTableWriter::kMaxColumnWidth);
    EXPECT_LT(one[0], room);
}

TEST_F(PdfTableTest, Row401IsCutNotWidened) {
    std::vector<FileRecord> records = numberedRecords(401);
    // Index 400 is the 401st record, the first one past the measured rows. LONG and TAIL mark the
    // ends of the text: the start must be drawn and the end cut off.
    records[400].values.set(ColumnID::name,
                            CellValue::text("LONG" + std::string(80, 'q') + "TAIL"));
    std::string text = runOn("pdftotext -layout", exportRecords(records));
    EXPECT_NE(text.find("LONGqq"), std::string::npos);
    EXPECT_EQ(text.find("TAIL"), std::string::npos);
}

TEST_F(PdfTableTest, ANoColumnsExportFailsBeforeAskingTheSource) {
    // Either call records a test failure, even if the right exception follows, so the column check
    // has to come before both.
    struct Untouchable : ExportRecordSource {
        int64_t count(const CancellationToken&) const override {
            ADD_FAILURE() << "count asked";
            return 0;
        }
        std::unique_ptr<ExportBatchStream> batches() const override {
            ADD_FAILURE() << "batches asked";
            return nullptr;
        }
    };
    ExportOptions options = testOptions({});
    try {
        pdfTableBytes(ColumnRenderer(options), Untouchable());
        FAIL();
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::noColumns);
    }
}

TEST_F(PdfTableTest, AFailedOrCancelledExportStillLeavesACompleteDocument) {
    ColumnRenderer renderer(testOptions({ColumnID::name}));
    std::string bytes;
    auto sink = [&](std::string_view b) {
        bytes.append(b);
        return true;
    };
    // Batches of 1000 with the third one failing, so 2000 rows arrive. Page one takes 30, and the
    // other 1970 need (1970 + 32) / 33 = 60 pages, rounded up, which makes 61. The last page has
    // only 23 rows and must still be in the document.
    testing::FailingSource failing(numberedRecords(2500), 1000, 3);
    EXPECT_THROW(exportPdfTable(renderer, failing, sink), std::runtime_error);
    EXPECT_EQ(pageCount(bytes), 1 + (2000 - 30 + 32) / 33);

    // The sink appends to this string by reference, so without clearing it the second document
    // would follow the first.
    bytes.clear();
    CancellationSource cancel;
    // Cancels from inside count(), so the token is still clear when the export is called. The
    // member is a copy of the test's CancellationSource, and the test relies on that copy
    // cancelling the same token.
    struct CancellingSource : RecordArraySource {
        CancellingSource(std::vector<FileRecord> r, CancellationSource c)
            : RecordArraySource(std::move(r), 100), cancel(std::move(c)) {}
        int64_t count(const CancellationToken& t) const override {
            cancel.cancel();  // cancelled once the export has started
            return RecordArraySource::count(t);
        }
        CancellationSource cancel;
    } cancelling(numberedRecords(500), cancel);
    EXPECT_THROW(exportPdfTable(renderer, cancelling, sink, cancel.token()), CancellationError);
    // All 500 records would fill 16 pages; a single page shows that the export stopped early and
    // still closed the document.
    EXPECT_EQ(pageCount(bytes), 1);
}

TEST_F(PdfTableTest, IllFormedAndRightToLeftNamesDraw) {
    std::vector<FileRecord> records = numberedRecords(2);
    // The byte \xE9 before a space, and \xFF in the title below, are not valid UTF-8, and \x01 is
    // a control character. The export must draw what it can instead of failing.
    records[0].values.set(ColumnID::name, CellValue::text("caf\xE9 \x01 \0x"));
    records[1].values.set(ColumnID::name, CellValue::text("שלום עולם.txt"));
    std::string pdf = exportRecords(records, "t\xFF");
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_NE(runOn("pdftotext -layout", pdf).find("caf"), std::string::npos);
}

TEST_F(PdfTableTest, TheExporterWritesPdfFilesAndLeavesNoneWhenCancelled) {
    testing::TemporaryFolder folder;
    const FilePath target((std::filesystem::path(folder.path().bytes()) / "out.pdf").string());
    ExportOptions options = testOptions({ColumnID::name, ColumnID::size});
    options.title = "Exported";
    Exporter exporter(options);
    std::vector<FileRecord> records = numberedRecords(100);
    exporter.exportRecordsToFile(records, ExportFormat::pdf, target);
    std::ifstream in(target.bytes(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pageCount(pdf), 4);
    // The same document in memory (only the creation date may differ).
    EXPECT_EQ(exporter.exportRecords(records, ExportFormat::pdf).size(), pdf.size());

    const FilePath second(
        (std::filesystem::path(folder.path().bytes()) / "cancelled.pdf").string());
    CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(exporter.exportRecordsToFile(records, ExportFormat::pdf, second, cancel.token()),
                 CancellationError);
    // out.pdf must be the only entry: neither the second target nor a temporary file may remain
    // after the cancellation.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().bytes()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PdfTableRender, OneShotTableAndItsRefusals) {
    // Without headers there is no table and the result is empty. Rows need not match the headers:
    // one cell or three under two headers still give a document.
    EXPECT_FALSE(renderPdfTable("t", {}, {}));
    std::optional<std::string> pdf = renderPdfTable("t", {"A", "B"}, {{"1"}, {"2", "3", "4"}});
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->rfind("%PDF-", 0), 0u);
}

TEST(PdfTableExportErrors, ARefusingSinkFailsTheExport) {
    ColumnRenderer renderer(testOptions({ColumnID::name}));
    RecordArraySource source(numberedRecords(10));
    try {
        exportPdfTable(renderer, source, [](std::string_view) { return false; });
        FAIL();
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::pdfRenderingFailed);
    }
}

}  // namespace
}  // namespace kel
