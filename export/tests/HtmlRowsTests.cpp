/*
 * Checks the HTML export by rendering whole pages and comparing exact pieces of them: the head,
 * the table rows, the links, the sort values and the scripts. Most tests cut out the table body
 * and compare it literally, so a change in markup or escaping shows up there. The second argument
 * of testOptions switches between the modern and the legacy form, and several tests render both to
 * pin down where they differ.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export/Exporter.h"
#include "export/html/HtmlRows.h"
#include "export/tests/ExportTestRecords.h"
#include "store/tests/TemporaryFolder.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::testOptions;

std::string html(const ExportOptions& options, const std::vector<FileRecord>& records) {
    return Exporter(options).exportRecords(records, ExportFormat::html);
}

// The 8 is the length of "<tbody>" with its line break, so the result starts at the first row and
// is empty for a page without records.
std::string bodyOf(const std::string& page) {
    size_t start = page.find("<tbody>\n") + 8;
    return page.substr(start, page.find("</tbody>") - start);
}

TEST(HtmlEscape, Characters) {
    EXPECT_EQ(htmlEscape(""), "");
    // Characters outside ASCII pass through unchanged. Only the five that have a meaning in markup
    // are replaced.
    EXPECT_EQ(htmlEscape("plain é"), "plain é");
    EXPECT_EQ(htmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
}

TEST(HtmlRows, HeadTitleAndCount) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::kind});
    // The ampersand shows that header texts given by the user are escaped as well.
    options.headerOverrides[ColumnID::kind] = "K&ind";
    std::string page = html(options, {fileRecord("/a/b")});
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n", 0),
              0u);
    EXPECT_NE(page.find("<title>Kelvane</title>\n"), std::string::npos);
    EXPECT_NE(page.find("<header><h1>Kelvane</h1><div class=\"meta\">1 items</div>"),
              std::string::npos);
    EXPECT_NE(page.find("<table id=\"t\"><thead><tr><th onclick=\"sortTable(0)\">File Name</th>"
                        "<th onclick=\"sortTable(1)\">K&amp;ind</th></tr></thead>\n<tbody>\n"),
              std::string::npos);
    EXPECT_NE(page.find("</tbody></table>\n<script>\n"), std::string::npos);
    // The closing text is exactly 25 characters long, so nothing may follow it.
    EXPECT_EQ(page.substr(page.size() - 25), "</script>\n</body></html>\n");
    EXPECT_NE(page.find("<style>\n:root{--bg:#fff;"), std::string::npos);

    options.title = "Tom's <list>";
    page = html(options, {});
    EXPECT_NE(page.find("<title>Tom&#39;s &lt;list&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("0 items"), std::string::npos);
    EXPECT_EQ(bodyOf(page), "");
}

TEST(HtmlRows, LinksArePercentEscaped) {
    ExportOptions options = testOptions({ColumnID::name, ColumnID::path}, false);
    // The apostrophe is written in two ways: %27 inside the link, where the path is
    // percent-encoded, and &#39; in the visible text.
    FileRecord r = fileRecord("/data/Tom's file.txt");
    EXPECT_EQ(bodyOf(html(options, {r})),
              "<tr><td><a href=\"file:///data/Tom%27s%20file.txt\">Tom&#39;s file.txt</a></td>"
              "<td><a href=\"file:///data/Tom%27s%20file.txt\">/data/Tom&#39;s file.txt</a></td>"
              "</tr>\n");
    // A lone E9 byte is not valid UTF-8. The link keeps it as %E9 and so still names the real
    // file, while the visible text shows the replacement character, the bytes EF BF BD.
    FileRecord latin = fileRecord("/data/caf\xE9");
    latin.values.set(ColumnID::name, CellValue::text("caf\xE9"));
    EXPECT_EQ(bodyOf(html(testOptions({ColumnID::name}, false), {latin})),
              "<tr><td><a href=\"file:///data/caf%E9\">caf\xEF\xBF\xBD</a></td></tr>\n");
}

TEST(HtmlRows, FoldersLinkWithATrailingSlash) {
    testing::TemporaryFolder folder;
    const std::string onDisk = folder.path().string() + "/real";
    ASSERT_EQ(::mkdir(onDisk.c_str(), 0755), 0);
    FileRecord marked = fileRecord("/data/sub", std::nullopt, FileKind::folder);
    marked.isDirectory = true;
    // The record does not say that this path is a folder, only the disk does. The legacy form adds
    // the slash for it, while the modern form goes by the record alone.
    FileRecord unmarked = fileRecord(onDisk);
    for (bool legacy : {false, true}) {
        std::string body = bodyOf(html(testOptions({ColumnID::name}, legacy), {marked, unmarked}));
        EXPECT_NE(body.find("href=\"file:///data/sub/\""), std::string::npos);
        EXPECT_EQ(body.find("/real/\""), legacy ? body.find("/real/\"") : std::string::npos);
        EXPECT_EQ(body.find("/real/\"") != std::string::npos, legacy);
    }
}

TEST(HtmlRows, SortValues) {
    FileRecord r;
    // The sort value drops the fraction, 1709622489.7 becoming 1709622489, and matches the seconds
    // shown in the cell.
    r.values.set(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(1709622489.7)));
    r.values.set(ColumnID::pixelWidth, CellValue::integer(640));
    r.values.set(ColumnID::kind, CellValue::text("Image"));
    const std::vector<ColumnID> columns{ColumnID::size, ColumnID::date, ColumnID::pixelWidth,
                                        ColumnID::kind};
    // The record has no size. The modern form leaves the cell empty and without a sort value,
    // whereas the legacy form shows "Zero KB" and sorts it as 0. Here the legacy form gives only
    // the size a sort value, the modern one also the date and the number.
    EXPECT_EQ(bodyOf(html(testOptions(columns, false), {r})),
              "<tr><td></td><td data-v=\"1709622489\">2024-03-05 07:08:09 +0000</td>"
              "<td data-v=\"640\">640</td><td>Image</td></tr>\n");
    EXPECT_EQ(bodyOf(html(testOptions(columns, true), {r})),
              "<tr><td data-v=\"0\">Zero KB</td><td>2024-03-05 07:08:09 +0000</td>"
              "<td>640</td><td>Image</td></tr>\n");
    // The sort value keeps the exact bytes, so files that both show as 1.2 MB still sort
    // correctly.
    r.values.set(ColumnID::size, CellValue::integer(1234567));
    EXPECT_EQ(bodyOf(html(testOptions({ColumnID::size}, false), {r})),
              "<tr><td data-v=\"1234567\">1.2 MB</td></tr>\n");
}

// Each record still gets its row when there are no columns, so the number of rows matches the
// number of items.
TEST(HtmlRows, NoColumns) {
    std::string page = html(testOptions({}), {fileRecord("/a"), fileRecord("/b")});
    EXPECT_NE(page.find("<thead><tr></tr></thead>"), std::string::npos);
    EXPECT_EQ(bodyOf(page), "<tr></tr>\n<tr></tr>\n");
}

TEST(HtmlRows, ScriptsOfBothForms) {
    std::string modern = html(testOptions({ColumnID::name}, false), {});
    std::string legacy = html(testOptions({ColumnID::name}, true), {});
    // These pieces tell the two sort scripts apart, while the row filter is expected in both.
    EXPECT_NE(modern.find("function num("), std::string::npos);
    EXPECT_NE(modern.find("numeric:true"), std::string::npos);
    EXPECT_EQ(legacy.find("numeric:true"), std::string::npos);
    EXPECT_NE(legacy.find("parseFloat"), std::string::npos);
    for (const std::string* page : {&modern, &legacy})
        EXPECT_NE(page->find("function filterRows()"), std::string::npos);
}

}  // namespace
}  // namespace kel
