// kelprobe export-render OPTIONS.json [RECORDS.json]: the export and
// spreadsheet column headers the options give and, for each record, its
// cell texts, as JSON.
//   OPTIONS: {"columns": ["name", ...], "sizeUnit": 0-4, "headerOverrides":
//   {"size": "Bytes"}, "title": "", "locale": "de_DE", "legacyCompatible":
//   true, "legacySkipUntitledColumns": true, "extraColumns": ["Header", ...]}
//   (every key optional; extra columns give no text).
//   RECORDS: [{"url": "/path", "kind": 0-7, "isDirectory": false, "values":
//   {"size": <cell JSON>, ...}}, ...] with cells in the data model's JSON form.
// kelprobe export-render --bytes N [--unit auto|bytes|kb|mb|gb] [--locale L]:
// one byte-count text (only the given locale counts, never the process's).
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "export/ColumnRenderer.h"
#include "model/ByteCountText.h"
#include "model/Json.h"

namespace kel::cli {
namespace {

// Shows what an export would contain without writing one: column headers and cell texts as JSON,
// or a single byte count as text. probeExportRender chooses between the two by its first argument.
// For an export it parses the options file into ExportOptions, builds a ColumnRenderer from them
// and runs the records through it one by one. The helpers report bad input by throwing UsageError,
// which leaves the lambda for runCommand to deal with.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("can't read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SizeUnit unitNamed(const std::string& text) {
    if (text == "auto") return SizeUnit::automatic;
    if (text == "bytes") return SizeUnit::bytes;
    if (text == "kb") return SizeUnit::kb;
    if (text == "mb") return SizeUnit::mb;
    if (text == "gb") return SizeUnit::gb;
    // Tried after the names, so a raw number works too. A number outside the enumeration falls
    // through to the error below.
    if (std::optional<int64_t> n = parseInt64(text))
        if (std::optional<SizeUnit> unit = sizeUnitFromRawValue(*n)) return *unit;
    throw UsageError("unknown size unit " + text);
}

ColumnID columnNamed(const std::string& text) {
    std::optional<ColumnID> column = columnIDFromRawValue(text);
    if (!column) throw UsageError("unknown column " + text);
    return *column;
}

ExportOptions optionsFrom(const Json& j) {
    std::vector<ColumnID> columns;
    // The columns keep the order of the document, and one unknown name refuses the whole file.
    for (const Json& c : j.value("columns", Json::array())) columns.push_back(columnNamed(c));
    std::map<ColumnID, std::string> overrides;
    // Held in a local because items() only refers to the object it walks; a temporary from value()
    // could be gone before the first pass of the loop.
    const Json overrideTexts = j.value("headerOverrides", Json::object());
    for (const auto& [key, value] : overrideTexts.items())
        overrides[columnNamed(key)] = value.get<std::string>();
    const int64_t unit = j.value("sizeUnit", int64_t(0));
    // Has to come before the constructor call below, which dereferences the same conversion
    // unchecked.
    if (!sizeUnitFromRawValue(unit)) throw UsageError("sizeUnit must be 0 to 4");
    ExportOptions options(columns, *sizeUnitFromRawValue(unit), overrides,
                          j.value("title", std::string()));
    // The default is the value the options already hold, so leaving out "locale" changes nothing.
    options.locale = j.value("locale", options.locale);
    options.legacyCompatible = j.value("legacyCompatible", true);
    options.legacySkipUntitledColumns = j.value("legacySkipUntitledColumns", true);
    for (const Json& header : j.value("extraColumns", Json::array()))
        options.extraColumns.push_back({header.get<std::string>(), nullptr});
    return options;
}

FileRecord recordFrom(const Json& j) {
    FileRecord r;
    r.url = FilePath(j.value("url", std::string()));
    // A missing kind reads as 0, and a number that names no kind becomes "other".
    r.kind = fileKindFromRawValue(j.value("kind", int64_t(0))).value_or(FileKind::other);
    r.isDirectory = j.value("isDirectory", false);
    r.isPackage = j.value("isPackage", false);
    const Json values = j.value("values", Json::object());
    // The keys are column names and go through columnNamed, so a misspelt one raises an error and
    // isn't silently dropped.
    for (const auto& [key, value] : values.items())
        r.values.set(columnNamed(key), CellValue::fromJson(value));
    return r;
}

Json headersOf(const std::vector<ExportColumn>& columns) {
    Json out = Json::array();
    for (const ExportColumn& c : columns) out.push_back(c.header);
    return out;
}

int printByteCount(const Arguments& args) {
    std::optional<int64_t> count;
    SizeUnit unit = SizeUnit::automatic;
    // A fixed default keeps the text the same on machines with different language settings.
    std::string locale = "en_US_POSIX";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bytes") {
            // The loop relies on optionValue moving i on to the value; otherwise the next pass
            // would take that value for an unknown option. If an option is repeated, the last one
            // counts.
            count = parseInt64(optionValue(args, i));
            if (!count) throw UsageError("--bytes takes a whole number");
        } else if (args[i] == "--unit") {
            unit = unitNamed(optionValue(args, i));
        } else if (args[i] == "--locale") {
            locale = optionValue(args, i);
        } else {
            throw UsageError("unknown option " + args[i]);
        }
    }
    if (!count) throw UsageError("--bytes is missing");
    std::printf("%s\n", ByteCountText::forLocale(unit, locale).string(*count).c_str());
    return 0;
}

int probeExportRender(const Arguments& args) {
    constexpr std::string_view usage =
        "OPTIONS.json [RECORDS.json] | --bytes N [--unit U] [--locale L]";
    return runCommand("export-render", usage, [&]() -> int {
        if (args.empty()) throw UsageError("OPTIONS.json is missing");
        // Recognised only as the first argument. With "--unit kb --bytes 5", "--unit" would be
        // opened as the options file. The whole list is passed on because printByteCount reads
        // "--bytes" itself.
        if (args[0] == "--bytes") return printByteCount(args);
        const ExportOptions options = optionsFrom(parseJson(fileText(args[0])));
        const ColumnRenderer renderer(options);
        const std::vector<ExportColumn> columns = renderer.exportColumns();
        Json out = Json::object();
        out["exportHeaders"] = headersOf(columns);
        out["spreadsheetHeaders"] = headersOf(renderer.spreadsheetColumns());
        Json rows = Json::array();
        if (args.size() > 1) {
            for (const Json& record : parseJson(fileText(args[1]))) {
                const FileRecord r = recordFrom(record);
                Json cells = Json::array();
                // Cells follow the export columns, so they line up with "exportHeaders" and
                // needn't match "spreadsheetHeaders".
                for (const ExportColumn& c : columns) cells.push_back(renderer.cellText(r, c));
                rows.push_back(cells);
            }
        }
        // Written without a records file too, as an empty array.
        out["rows"] = rows;
        printJson(out);
        return 0;
    });
}

const Registration registration({"export-render",
                                 "OPTIONS.json [RECORDS.json] | --bytes N [--unit U] [--locale L]",
                                 "Export column headers and cell texts, or one byte-count text.",
                                 probeExportRender});

}  // namespace
}  // namespace kel::cli
