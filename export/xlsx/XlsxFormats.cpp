/*
 * Builds the cell formats of a workbook and defines how a size is scaled and labelled. makeFormats
 * draws on makeFormat for the shared font and borders, and on makeLink for hyperlinks. The
 * pointers it returns refer to formats held by the workbook, so they are of no use once it is
 * closed. sizeNumberFormat and sizeDivisor go together: a unit changed in one must change in the
 * other.
 */
#include "export/xlsx/XlsxFormats.h"

namespace kel::xlsx {
namespace {

enum class Borders { left, leftAndRight, all };

// A null numberFormat leaves the library's default number format in place. Each call adds a new
// format to the workbook, so callers can go on changing the result without touching another.
lxw_format* makeFormat(lxw_workbook* workbook, bool bold, const char* numberFormat,
                       Borders borders) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_font_name(format, "Arial");
    format_set_font_size(format, 11);
    if (bold) format_set_bold(format);
    if (numberFormat) format_set_num_format(format, numberFormat);
    switch (borders) {
        case Borders::all:
            format_set_border(format, LXW_BORDER_THIN);
            break;
        case Borders::leftAndRight:
            format_set_left(format, LXW_BORDER_THIN);
            format_set_right(format, LXW_BORDER_THIN);
            break;
        case Borders::left:
            format_set_left(format, LXW_BORDER_THIN);
            break;
    }
    return format;
}

// A format passed along with a URL takes the place of libxlsxwriter's own hyperlink style, so the
// underline and the blue are set here.
lxw_format* makeLink(lxw_workbook* workbook, bool bold) {
    lxw_format* format = makeFormat(workbook, bold, nullptr, Borders::left);
    format_set_underline(format, LXW_UNDERLINE_SINGLE);
    format_set_font_color(format, 0x0563C1);
    return format;
}

}  // namespace

const char* sizeNumberFormat(SizeUnit unit) {
    switch (unit) {
        case SizeUnit::kb:
            return "#,##0 \"KB\"";
        case SizeUnit::mb:
            return "#,##0.0 \"MB\"";
        case SizeUnit::gb:
            return "#,##0.00 \"GB\"";
        default:
            return "#,##0";
    }
}

// Units are decimal: 2,500,000 bytes in mb divide to 2.5, which the matching number format shows
// as "2.5 MB".
double sizeDivisor(SizeUnit unit) {
    switch (unit) {
        case SizeUnit::kb:
            return 1e3;
        case SizeUnit::mb:
            return 1e6;
        case SizeUnit::gb:
            return 1e9;
        default:
            return 1;
    }
}

CellFormats makeFormats(lxw_workbook* workbook, SizeUnit unit) {
    CellFormats f;
    f.header = makeFormat(workbook, true, nullptr, Borders::all);
    format_set_align(f.header, LXW_ALIGN_CENTER);
    format_set_pattern(f.header, LXW_PATTERN_SOLID);
    format_set_bg_color(f.header, 0xCCFFCC);
    f.text = makeFormat(workbook, false, nullptr, Borders::left);
    f.textBold = makeFormat(workbook, true, nullptr, Borders::left);
    f.integer = makeFormat(workbook, false, "0", Borders::leftAndRight);
    f.integerBold = makeFormat(workbook, true, "0", Borders::leftAndRight);
    f.decimal = makeFormat(workbook, false, "General", Borders::leftAndRight);
    f.decimalBold = makeFormat(workbook, true, "General", Borders::leftAndRight);
    f.dateTime = makeFormat(workbook, false, "m/d/yy h:mm", Borders::leftAndRight);
    f.dateTimeBold = makeFormat(workbook, true, "m/d/yy h:mm", Borders::leftAndRight);
    f.sizeInUnit = makeFormat(workbook, false, sizeNumberFormat(unit), Borders::leftAndRight);
    f.sizeInUnitBold = makeFormat(workbook, true, sizeNumberFormat(unit), Borders::leftAndRight);
    // The brackets let hours run past a day: a value of 1.5 days shows as 36:00:00, not 12:00:00.
    f.elapsed = makeFormat(workbook, false, "[h]:mm:ss", Borders::leftAndRight);
    f.elapsedBold = makeFormat(workbook, true, "[h]:mm:ss", Borders::leftAndRight);
    f.link = makeLink(workbook, false);
    f.linkBold = makeLink(workbook, true);
    f.byteTotal = makeFormat(workbook, false, "#,##0", Borders::leftAndRight);
    f.byteTotalBold = makeFormat(workbook, true, "#,##0", Borders::leftAndRight);
    return f;
}

}  // namespace kel::xlsx
