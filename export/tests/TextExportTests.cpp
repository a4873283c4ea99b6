/*
 * Checks the CSV, TSV, Markdown and JSON exports, from the escaping of single values up to whole
 * documents. Complete runs go through runText(), which sends records through a ColumnRenderer and
 * TextExport::run() into an in-memory TextOutput and returns the text for an exact comparison.
 * Later tests stop a run by cancellation or a failing source and check that the closing part is
 * never written. The last ones point TextOutput at a file descriptor to compare it with the
 * in-memory result and to see a write error reported.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <system_error>

#include "export/tests/ExportTestRecords.h"
#include "export/text/DelimitedRows.h"
#include "export/text/JsonRows.h"
#include "export/text/MarkdownRows.h"
#include "export/text/TextExport.h"
#include "store/tests/TemporaryFolder.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::numberedRecords;
using testing::testOptions;

std::string runText(ExportFormat format, const ExportOptions& options,
                    const std::vector<FileRecord>& records, const CancellationToken& token = {}) {
    TextOutput output;
    TextExport::run(format, ColumnRenderer(options), RecordArraySource::viewing(records), output,
                    token);
    // After a run that succeeds the text is complete without a flush(). The tests in which run()
    // throws call flush() themselves before they look at data().
    return output.data();
}

// Sets just the path and the name, so any other column of the record is missing and shows how a
// format writes an absent value.
FileRecord named(const std::string& name) {
    FileRecord r;
    r.url = FilePath("/x/" + name);
    r.values.set(ColumnID::name, CellValue::text(name));
    return r;
}

TEST(TextDelimited, QuotingTable) {
    struct Case {
        const char* field;
        const char* csv;
        const char* tsv;
    };
    // Quotes are needed for the format's own delimiter, for a quote character and for line breaks,
    // including vertical tab, form feed, U+0085, U+2028 and U+2029. A comma is therefore plain in
    // TSV and a tab plain in CSV. A leading "=" and outer spaces change nothing. The escaped bytes
    // are followed by z because a b would be read as another hex digit.
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"\"", "\"\"\"\"", "\"\"\"\""},
        {"a\r\nb", "\"a\r\nb\"", "\"a\r\nb\""},
        {"a\tb", "a\tb", "\"a\tb\""},
        {"a,b", "\"a,b\"", "a,b"},
        {"a\xE2\x80\xA8z", "\"a\xE2\x80\xA8z\"", "\"a\xE2\x80\xA8z\""},
        {"a\xE2\x80\xA9z", "\"a\xE2\x80\xA9z\"", "\"a\xE2\x80\xA9z\""},
        {"a\xC2\x85z", "\"a\xC2\x85z\"", "\"a\xC2\x85z\""},
        {"a\vb", "\"a\vb\"", "\"a\vb\""},
        {"a\fb", "\"a\fb\"", "\"a\fb\""},
        {"=SUM(A1)", "=SUM(A1)", "=SUM(A1)"},
        {" x ", " x ", " x "},
        {"", "", ""},
        {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        for (bool tabs : {false, true}) {
            DelimitedWriter writer(tabs ? '\t' : ',');
            std::string line;
            writer.writeField(c.field);
            // The second field makes the delimiter visible, so an empty first field is seen to
            // keep its place: ",z".
            writer.writeField("z");
            writer.endRow(line);
            const char d = tabs ? '\t' : ',';
            EXPECT_EQ(line, std::string(tabs ? c.tsv : c.csv) + d + "z\n") << c.field;
        }
    }
}

TEST(TextDelimited, HeaderAloneForNoRecordsAndEmptyFields) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::kind, ColumnID::size});
    options.sizeUnit = SizeUnit::bytes;
    EXPECT_EQ(runText(ExportFormat::csv, options, {}), "File Name,Kind,Size\n");
    EXPECT_EQ(runText(ExportFormat::tsv, options, {}), "File Name\tKind\tSize\n");
    FileRecord r = named("a, b");
    r.values.set(ColumnID::size, CellValue::integer(1234));
    // The missing kind leaves an empty field between two commas, so the size stays in the third
    // column.
    EXPECT_EQ(runText(ExportFormat::csv, options, {r}), "File Name,Kind,Size\n\"a, b\",,1234\n");
}

TEST(TextDelimited, NoColumnsGiveBareLineEnds) {
    // The header and each of the two records still end their line, which gives three line ends.
    EXPECT_EQ(runText(ExportFormat::csv, testOptions({}), numberedRecords(2)), "\n\n\n");
}

TEST(TextDelimited, ExtraColumnsFirstAndMissingValuesEmpty) {
    ExportOptions options = testOptions({ColumnID::name});
    options.extraColumns.push_back(
        {"Change", [](const FileRecord& r) -> std::optional<std::string> {
             // No value gives an empty field, not a dropped one: the row for "b" starts with the
             // comma.
             if (r.name() == "b") return std::nullopt;
             return "added";
         }});
    EXPECT_EQ(runText(ExportFormat::csv, options, {named("a"), named("b")}),
              "Change,File Name\nadded,a\n,b\n");
}

TEST(TextDelimited, DelimitedTextOfRecords) {
    std::vector<FileRecord> records{named("a"), named("b\tc")};
    ColumnRenderer renderer(testOptions({ColumnID::name}));
    // The flag chooses tabs or commas. With one column no delimiter is written, so only the
    // quoting tells them apart: the tab in the second name needs quotes just in the first call.
    EXPECT_EQ(TextExport::delimitedText(records, true, renderer), "File Name\na\n\"b\tc\"\n");
    EXPECT_EQ(TextExport::delimitedText(records, false, renderer), "File Name\na\nb\tc\n");
}

// The flag decides about backslashes: false doubles them, true leaves them alone, and a pipe is
// escaped either way. With false, a\|b becomes a\\\|b, two characters for the backslash and two
// for the pipe. A CR LF pair counts as one line break and gives one space, but LF CR counts as two
// and gives two.
TEST(TextMarkdown, Cells) {
    EXPECT_EQ(markdownCell("", false), "");
    EXPECT_EQ(markdownCell("a|b", true), "a\\|b");
    EXPECT_EQ(markdownCell("a\nb", true), "a b");
    EXPECT_EQ(markdownCell("a\r\nb", false), "a b");
    EXPECT_EQ(markdownCell("a\rb\n\rc", false), "a b  c");
    EXPECT_EQ(markdownCell("a\\b", false), "a\\\\b");
    EXPECT_EQ(markdownCell("a\\b", true), "a\\b");
    EXPECT_EQ(markdownCell("a\\|b", false), "a\\\\\\|b");
    EXPECT_EQ(markdownCell("*<b>*", false), "*<b>*");
}

// Headers are escaped like cells, and a missing value leaves its cell empty without removing it
// from the row.
TEST(TextMarkdown, Table) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::kind});
    options.headerOverrides[ColumnID::kind] = "K|ind";
    EXPECT_EQ(runText(ExportFormat::markdown, options, {}),
              "| File Name | K\\|ind |\n| --- | --- |\n");
    EXPECT_EQ(runText(ExportFormat::markdown, options, {named("x|y")}),
              "| File Name | K\\|ind |\n| --- | --- |\n| x\\|y |  |\n");
}

// Whole reals print without a fraction and minus zero loses its sign. Fifteen digits are still
// written out, while 1e15 switches to an exponent. JSON has no infinity or NaN, so both become
// null. The last date is one second past the end of year 9999 and must keep all five digits of its
// year.
TEST(TextJson, StringsAndValues) {
    EXPECT_EQ(jsonString("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"");
    EXPECT_EQ(jsonString("\b\t\n\f\r\x01\x1f\x7f\xC3\xA9"),
              "\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xC3\xA9\"");
    EXPECT_EQ(jsonValue(std::nullopt), "null");
    EXPECT_EQ(jsonValue(CellValue::integer(-5)), "-5");
    EXPECT_EQ(jsonValue(CellValue::real(3.0)), "3");
    EXPECT_EQ(jsonValue(CellValue::real(-0.0)), "0");
    EXPECT_EQ(jsonValue(CellValue::real(1.5)), "1.5");
    EXPECT_EQ(jsonValue(CellValue::real(1e15)), "1e+15");
    EXPECT_EQ(jsonValue(CellValue::real(999999999999999.0)), "999999999999999");
    EXPECT_EQ(jsonValue(CellValue::real(INFINITY)), "null");
    EXPECT_EQ(jsonValue(CellValue::real(NAN)), "null");
    EXPECT_EQ(jsonValue(CellValue::boolean(true)), "true");
    EXPECT_EQ(jsonValue(CellValue::date(TimePoint::fromUnixSeconds(1709622489))),
              "\"2024-03-05T07:08:09Z\"");
    EXPECT_EQ(jsonValue(CellValue::date(TimePoint::fromUnixSeconds(253402300800.0))),
              "\"10000-01-01T00:00:00Z\"");
}

TEST(TextJson, NoRecordsBothForms) {
    for (bool legacy : {true, false})
        EXPECT_EQ(runText(ExportFormat::json, testOptions({ColumnID::name}, legacy), {}), "[\n\n]");
}

TEST(TextJson, ModernRows) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::size, ColumnID::kind}, false);
    // The unit must not affect JSON: the size is still written as the plain number 1234.
    options.sizeUnit = SizeUnit::mb;
    FileRecord a = named("report.pdf");
    a.values.set(ColumnID::size, CellValue::integer(1234));
    // Two records show the comma between objects and its absence after the last one.
    EXPECT_EQ(runText(ExportFormat::json, options, {a, a}),
              "[\n  {\n    \"File Name\" : \"report.pdf\",\n    \"Size\" : 1234,\n    \"Kind\" : "
              "null\n  },\n  {\n    \"File Name\" : \"report.pdf\",\n    \"Size\" : 1234,\n    "
              "\"Kind\" : null\n  }\n]");
}

// Keys in an object must differ, so repeats are numbered from (2) in column order. The extra
// column comes first here too, and its value function can be null because only the keys are read.
TEST(TextJson, ModernRepeatedHeadersAndEscapedKeys) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::name, ColumnID::name}, false);
    options.extraColumns.push_back({"Say \"hi\"", nullptr});
    ModernJSONRows rows{ColumnRenderer(options)};
    EXPECT_EQ(rows.encodedKeys(),
              (std::vector<std::string>{"\"Say \\\"hi\\\"\"", "\"File Name\"", "\"File Name (2)\"",
                                        "\"File Name (3)\""}));
    EXPECT_EQ(runText(ExportFormat::json, testOptions({}, false), {named("a")}), "[\n  {\n  }\n]");
}

// The legacy form differs from the modern one in its values: slashes are escaped as \/ and true is
// written as 1. A missing value is null in both.
TEST(TextJson, LegacyRows) {
    ExportOptions options =
        testOptions({ColumnID::path, ColumnID::alphaChannel, ColumnID::size, ColumnID::fNumber,
                     ColumnID::pixelWidth, ColumnID::kind, ColumnID::date},
                    true);
    options.legacySkipUntitledColumns = false;
    FileRecord r = named("a");
    r.values.set(ColumnID::path, CellValue::text("/x/a"));
    r.values.set(ColumnID::alphaChannel, CellValue::boolean(true));
    r.values.set(ColumnID::size, CellValue::integer(1234));
    r.values.set(ColumnID::fNumber, CellValue::real(2.8));
    r.values.set(ColumnID::pixelWidth, CellValue::integer(640));
    r.values.set(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(1709622489)));
    EXPECT_EQ(runText(ExportFormat::json, options, {r}),
              "[\n  {\n    \"Path\" : \"\\/x\\/a\",\n    \"Alpha Channel\" : 1,\n    \"Size\" : "
              "1234,\n    \"F Number\" : 2.8,\n    \"Width\" : 640,\n    \"Kind\" : null,\n    "
              "\"Date Modified\" : \"2024-03-05T07:08:09Z\"\n  }\n]");
}

// All three columns share one header, and a single member remains. Its value is the name, so the
// kind in the middle has lost; as both outer columns hold the same text, the test does not tell
// which of them is kept.
TEST(TextJson, LegacyRepeatedHeaderKeepsOneMember) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::kind, ColumnID::name}, true);
    options.headerOverrides[ColumnID::kind] = "File Name";
    FileRecord r = named("a");
    r.values.set(ColumnID::kind, CellValue::text("Folder"));
    EXPECT_EQ(runText(ExportFormat::json, options, {r}),
              "[\n  {\n    \"File Name\" : \"a\"\n  }\n]");
}

TEST(TextRun, CancellationBeforeAnyBatchAndAfterTheLast) {
    CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(runText(ExportFormat::csv, testOptions({ColumnID::name}), numberedRecords(3),
                         cancel.token()),
                 CancellationError);

    // A source whose stream cancels the run as it reports its end.
    struct CancelAtEnd : ExportRecordSource {
        // Held by reference, so the stream cancels the very object whose token the run was given.
        CancellationSource& cancel;
        // The batch is built from this vector, so it lives in the source, which outlasts the
        // stream.
        std::vector<FileRecord> records = numberedRecords(3);
        explicit CancelAtEnd(CancellationSource& c) : cancel(c) {}
        int64_t count(const CancellationToken&) const override { return 3; }
        std::unique_ptr<ExportBatchStream> batches() const override {
            struct S : ExportBatchStream {
                const CancelAtEnd& source;
                bool done = false;
                explicit S(const CancelAtEnd& s) : source(s) {}
                std::optional<ExportBatch> next(const CancellationToken&) override {
                    // The first call delivers all three records. The second cancels and reports
                    // the end at once, so only a check made after the last batch and before the
                    // closing bracket can notice it.
                    if (done) {
                        source.cancel.cancel();
                        return std::nullopt;
                    }
                    done = true;
                    return ExportBatch(source.records);
                }
            };
            return std::make_unique<S>(*this);
        }
    };
    CancellationSource late;
    CancelAtEnd source(late);
    TextOutput output;
    EXPECT_THROW(
        TextExport::run(ExportFormat::json, ColumnRenderer(testOptions({ColumnID::name}, false)),
                        source, output, late.token()),
        CancellationError);
    // What was written before the exception may still be buffered; flushing makes the checks below
    // see all of it.
    output.flush();
    EXPECT_EQ(output.data().find("\n]"), std::string::npos);
    EXPECT_NE(output.data().find("file2.txt"), std::string::npos);
}

TEST(TextRun, SourceFailureWritesNoFooter) {
    // Batches of two with the third one failing: four records are delivered before the exception.
    testing::FailingSource source(numberedRecords(5), 2, 3);
    TextOutput output;
    EXPECT_THROW(
        TextExport::run(ExportFormat::json, ColumnRenderer(testOptions({ColumnID::name}, false)),
                        source, output),
        std::runtime_error);
    output.flush();
    EXPECT_EQ(output.data().find("\n]"), std::string::npos);
}

TEST(TextOutput, LargeOutputToADescriptorEqualsMemory) {
    testing::TemporaryFolder folder;
    const std::string path = folder.file("out.csv").bytes();
    std::vector<FileRecord> records = numberedRecords(60000);
    ExportOptions options = testOptions({ColumnID::name, ColumnID::path, ColumnID::size});
    const std::string memory = runText(ExportFormat::csv, options, records);
    // The text has to exceed two chunks, or the check for at least two system writes would prove
    // little.
    ASSERT_GT(memory.size(), 2u * TextOutput::kChunkBytes);

    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    TextOutput output(fd);
    TextExport::run(ExportFormat::csv, ColumnRenderer(options), RecordArraySource::viewing(records),
                    output);
    ::close(fd);
    // The run has already flushed its last chunk, since the file is compared without a flush()
    // here. The descriptor stays the caller's to close, and nothing is collected in data().
    EXPECT_GE(output.systemWrites(), 2u);
    EXPECT_TRUE(output.data().empty());
    std::string written;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    // A read may return fewer bytes than asked for, so the loop goes on until it gets 0 or an
    // error.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) written.append(buffer, size_t(n));
    ::close(fd);
    EXPECT_EQ(written, memory);
}

TEST(TextOutput, FailedWriteThrowsItsErrno) {
    // On Linux, writes to this device fail with ENOSPC, as on a full disk; systems without it skip
    // the test.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    TextOutput output(fd);
    // These few bytes are only buffered, so the error is expected from flush(); an exception
    // thrown here would escape the try block and fail the test.
    output.write("abc");
    try {
        output.flush();
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOSPC);
    }
    ::close(fd);
}

}  // namespace
}  // namespace kel
