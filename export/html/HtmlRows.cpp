/*
 * Writes the export as an HTML page in three stages that must run in order: header() opens the
 * table, row() adds one line per record and footer() closes the table and adds the scripts. The
 * stages share columns_, whose order ties each heading to its cells, and legacy_, which selects
 * the sort script and the sort values to match it. Text from records and options is escaped on its
 * way into the markup. Output is appended to the caller's string, so nothing is kept between rows.
 */
#include "export/html/HtmlRows.h"

#include <sys/stat.h>

#include <cmath>

#include "model/Text.h"
#include "model/TrailingSlashes.h"
#include "store/format/StorePath.h"

namespace kel {
namespace {

// The colours are variables, so the dark scheme only redefines them and the rules below apply to
// both schemes. header() writes each entry on a line of its own.
constexpr std::string_view kStyleLines[] = {
    ":root{--bg:#fff;--fg:#1d1d1f;--mut:#6e6e73;--line:#e3e3e6;--head:#f5f5f7;--zebra:#fafafa;"
    "--acc:#0071e3}",
    "@media(prefers-color-scheme:dark){:root{--bg:#1e1e1e;--fg:#f5f5f7;--mut:#9a9a9e;--line:#"
    "3a3a3c;"
    "--head:#2a2a2c;--zebra:#242426;--acc:#2997ff}}",
    "*{box-sizing:border-box}body{margin:0;background:var(--bg);color:var(--fg);font:14px/1.45 "
    "-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Helvetica,Arial,sans-serif}",
    "header{position:sticky;top:0;background:var(--bg);padding:16px 20px;border-bottom:1px solid "
    "var(--line);z-index:3}",
    "h1{margin:0 0 4px;font-size:18px}.meta{color:var(--mut);font-size:12px;margin-bottom:10px}",
    "#q{width:100%;max-width:340px;padding:7px 10px;border:1px solid var(--line);border-radius:8px;"
    "background:var(--bg);color:var(--fg);font-size:13px}",
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}",
    "th,td{text-align:left;padding:7px 12px;border-bottom:1px solid var(--line);white-space:nowrap;"
    "max-width:520px;overflow:hidden;text-overflow:ellipsis}",
    "thead th{position:sticky;top:0;background:var(--head);cursor:pointer;user-select:none;"
    "font-weight:600}",
    "thead th:hover{color:var(--acc)}tbody tr:nth-child(even){background:var(--zebra)}tbody "
    "tr:hover{background:rgba(0,113,227,.08)}",
    "a{color:var(--acc);text-decoration:none}a:hover{text-decoration:underline}",
};

// Finds the filter box by the id q and the table by the id t, both set in header(). An empty query
// shows every row again, since indexOf('') is 0.
constexpr std::string_view kFilterScript =
    "function filterRows(){\n"
    "  var q=document.getElementById('q').value.toLowerCase();\n"
    "  var rows=document.getElementById('t').tBodies[0].rows;\n"
    "  for(var i=0;i<rows.length;i++){\n"
    "    var r=rows[i];\n"
    "    r.style.display=r.textContent.toLowerCase().indexOf(q)>=0?'':'none';\n"
    "  }\n"
    "}\n";

// Cells compare by their data-v, else their text; numbers numerically,
// everything else with numeric collation ("x2" before "x10").
constexpr std::string_view kModernSortScript =
    "function num(s){\n"
    "  s=s.trim();\n"
    "  if(s==='')return NaN;\n"
    "  return Number(s);\n"
    "}\n"
    "function sortTable(c){\n"
    "  var t=document.getElementById('t');\n"
    "  var "
    "d=(t.getAttribute('data-c')===String(c)&&t.getAttribute('data-d')==='asc')?'desc':'asc';\n"
    "  var body=t.tBodies[0];\n"
    "  var rows=Array.prototype.slice.call(body.rows);\n"
    "  function key(r){\n"
    "    var cell=r.cells[c];\n"
    "    if(!cell)return '';\n"
    "    return cell.hasAttribute('data-v')?cell.getAttribute('data-v'):cell.textContent;\n"
    "  }\n"
    "  rows.sort(function(x,y){\n"
    "    var a=key(x),b=key(y),na=num(a),nb=num(b),r;\n"
    "    if(!isNaN(na)&&!isNaN(nb))r=na<nb?-1:(na>nb?1:0);\n"
    "    else r=a.localeCompare(b,undefined,{numeric:true});\n"
    "    return d==='asc'?r:-r;\n"
    "  });\n"
    "  for(var i=0;i<rows.length;i++)body.appendChild(rows[i]);\n"
    "  t.setAttribute('data-c',String(c));\n"
    "  t.setAttribute('data-d',d);\n"
    "}\n";

// Cells compare by a non-empty data-v, else their text, read by their
// leading number; everything else by plain locale comparison.
constexpr std::string_view kLegacySortScript =
    "function sortTable(c){\n"
    "  var t=document.getElementById('t');\n"
    "  var "
    "d=(t.getAttribute('data-c')===String(c)&&t.getAttribute('data-d')==='asc')?'desc':'asc';\n"
    "  var body=t.tBodies[0];\n"
    "  var rows=Array.prototype.slice.call(body.rows);\n"
    "  function key(r){\n"
    "    var cell=r.cells[c];\n"
    "    if(!cell)return '';\n"
    "    var v=cell.getAttribute('data-v');\n"
    "    return (v!==null&&v!=='')?v:cell.textContent;\n"
    "  }\n"
    "  rows.sort(function(x,y){\n"
    "    var a=key(x),b=key(y),na=parseFloat(a),nb=parseFloat(b),r;\n"
    "    if(!isNaN(na)&&!isNaN(nb))r=na<nb?-1:(na>nb?1:0);\n"
    "    else r=a.localeCompare(b);\n"
    "    return d==='asc'?r:-r;\n"
    "  });\n"
    "  for(var i=0;i<rows.length;i++)body.appendChild(rows[i]);\n"
    "  t.setAttribute('data-c',String(c));\n"
    "  t.setAttribute('data-d',d);\n"
    "}\n";

// Looks at each input character once, so an entity already in the text is shown literally: "&lt;"
// becomes "&amp;lt;". Bytes of multi-byte UTF-8 characters are all above the ASCII range, so they
// never match a case and pass through whole.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

// stat follows symbolic links, so a link to a folder counts as one. A path that is missing or
// can't be examined counts as no folder.
bool isFolderOnDisk(const FilePath& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The sort value of a modern-form cell, or nothing for a plain cell.
std::optional<std::string> modernSortValue(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Case::integer:
            return std::to_string(*value.intValue());
        case CellValue::Case::real: {
            const double x = *value.doubleValue();
            // Infinity and NaN get no sort value, so the script compares such a cell by its text.
            if (!std::isfinite(x)) return std::nullopt;
            // Negative zero equals 0 and is replaced by plain 0.0, which keeps a minus sign out of
            // the sort value.
            return formatDouble(x == 0 ? 0.0 : x);
        }
        case CellValue::Case::date: {
            // Rounds down, also before 1970: -0.5 becomes -1, where a bare cast would give 0.
            const double seconds = std::floor(value.dateValue()->unixSeconds());
            // The check must come before the cast, because converting a NaN or an out-of-range
            // double to int64_t is undefined behaviour. Such a date sorts by its text.
            if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) return std::nullopt;
            return std::to_string(int64_t(seconds));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string htmlEscape(std::string_view text) {
    // Text with none of the five characters is copied as it is, without the character loop.
    if (text.find_first_of("&<>\"'") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    appendEscaped(out, text);
    return out;
}

HTMLRows::HTMLRows(const ColumnRenderer& renderer, bool legacy)
    : legacy_(legacy), renderer_(renderer), columns_(renderer.exportColumns()) {}

FilePath HTMLRows::recordPath(const FileRecord& record) {
    if (!record.url.empty()) return record.url;
    if (const CellValue* cell = record.values.find(ColumnID::path))
        if (std::optional<std::string_view> text = cell->stringValue())
            return FilePath(std::string(*text));
    // Reached when there is neither a location nor a path cell holding text; linkFor() then gives
    // no link.
    return {};
}

std::string HTMLRows::linkFor(const FileRecord& record) const {
    FilePath path = recordPath(record);
    if (path.empty()) return {};
    // Slashes at the end go first, so the one added below for a folder doesn't double one already
    // there.
    std::string bytes(withoutTrailingSlashes(path.bytes()));
    bool folder = record.isDirectory || record.isPackage;
    // The disk is asked only when the record's own flags don't mark a folder, which saves a stat
    // call for those that do.
    if (!folder && legacy_) folder = isFolderOnDisk(FilePath(bytes));
    // The root is already its own slash; adding another would turn "/" into "//".
    if (folder && bytes != "/") bytes += '/';
    return storepath::fileURLText(FilePath(std::move(bytes)));
}

void HTMLRows::header(int64_t count, std::string& out) {
    // Escaped once and used twice, in the title element and in the heading. An empty title falls
    // back to a fixed one.
    const std::string title = htmlEscape(
        renderer_.options().title.empty() ? "Kelvane" : lossyUtf8(renderer_.options().title));
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<meta "
        "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>" + title + "</title>\n";
    out += "<style>\n";
    for (std::string_view line : kStyleLines) {
        out += line;
        out += '\n';
    }
    out += "</style>\n";
    out += "</head>\n<body>\n";
    // The count is the caller's figure, written before any row exists; it isn't compared with the
    // rows that follow.
    out += "<header><h1>" + title + "</h1><div class=\"meta\">" + std::to_string(count) +
           " items</div>";
    out +=
        "<input id=\"q\" type=\"search\" placeholder=\"Filter&#8230;\" "
        "oninput=\"filterRows()\"></header>\n";
    out += "<table id=\"t\"><thead><tr>";
    // The index passed to sortTable is the cell's position in a row. It fits because row() walks
    // columns_ in the same order and writes exactly one cell for each column; skipping a cell
    // there would make later headings sort the wrong column.
    for (size_t i = 0; i < columns_.size(); ++i) {
        out += "<th onclick=\"sortTable(" + std::to_string(i) + ")\">";
        appendEscaped(out, lossyUtf8(columns_[i].header));
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
}

void HTMLRows::row(const FileRecord& record, std::string& out) {
    out += "<tr>";
    for (const ExportColumn& column : columns_) {
        const std::string text = renderer_.cellText(record, column);
        // The id is consulted only for columns that aren't extra, so an extra column is never
        // linked, whatever its id says.
        if (!column.extra && (column.id == ColumnID::name || column.id == ColumnID::path)) {
            std::string link = linkFor(record);
            // Without a link the cell isn't skipped: it falls through and is written like an
            // ordinary one.
            if (!link.empty()) {
                out += "<td><a href=\"";
                // The URL is escaped as well, since it stands inside a quoted attribute.
                appendEscaped(out, link);
                out += "\">";
                appendEscaped(out, text);
                out += "</a></td>";
                continue;
            }
        }
        std::optional<std::string> sortValue;
        if (!column.extra) {
            const CellValue* cell = record.values.find(column.id);
            // Size has a rule of its own in both forms: the record's size if it has one, else the
            // cell's value as a whole number. With no size cell the legacy form writes 0, so the
            // row sorts among the numbers, while the modern form leaves the attribute out and the
            // visible text decides.
            if (column.id == ColumnID::size) {
                if (cell) {
                    sortValue =
                        std::to_string(record.size().value_or(ColumnRenderer::wholeNumber(*cell)));
                } else if (legacy_) {
                    sortValue = "0";
                }
            } else if (!legacy_ && cell) {
                // In the legacy form columns other than size get no data-v; its script reads their
                // visible text instead.
                sortValue = modernSortValue(*cell);
            }
        }
        if (sortValue) {
            // Sort values are made from numbers above, which is why they go in without escaping. A
            // text value added here would need appendEscaped.
            out += "<td data-v=\"" + *sortValue + "\">";
        } else {
            out += "<td>";
        }
        appendEscaped(out, text);
        out += "</td>";
    }
    out += "</tr>\n";
}

void HTMLRows::footer(std::string& out) {
    out += "</tbody></table>\n<script>\n";
    out += kFilterScript;
    // The scripts read numbers differently, so each needs its own sort values: for "12 MB" the
    // legacy parseFloat gives 12, while the modern Number gives NaN and the cells compare as text.
    out += legacy_ ? kLegacySortScript : kModernSortScript;
    out += "</script>\n</body></html>\n";
}

}  // namespace kel
