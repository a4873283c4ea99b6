// The 17 cell formats of one workbook ("Arial" 11; text and link formats
// with a thin left border, number formats with thin left and right
// borders), and the size unit's number format and divisor.
//
// The formats belong to the workbook; a CellFormats lives as long as it.
#pragma once

#include <xlsxwriter.h>

#include "export/ExportFormat.h"

namespace kel::xlsx {

struct CellFormats {
    lxw_format* header = nullptr;
    lxw_format* text = nullptr;
    lxw_format* textBold = nullptr;
    lxw_format* integer = nullptr;
    lxw_format* integerBold = nullptr;
    lxw_format* decimal = nullptr;
    lxw_format* decimalBold = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* dateTimeBold = nullptr;
    lxw_format* sizeInUnit = nullptr;
    lxw_format* sizeInUnitBold = nullptr;
    lxw_format* elapsed = nullptr;
    lxw_format* elapsedBold = nullptr;
    lxw_format* link = nullptr;
    lxw_format* linkBold = nullptr;
    lxw_format* byteTotal = nullptr;
    lxw_format* byteTotalBold = nullptr;
};

CellFormats makeFormats(lxw_workbook* workbook, SizeUnit unit);

// "#,##0", "#,##0 \"KB\"", "#,##0.0 \"MB\"", "#,##0.00 \"GB\"".
const char* sizeNumberFormat(SizeUnit unit);
// 1, 1,000, 1,000,000 or 1,000,000,000.
double sizeDivisor(SizeUnit unit);

}  // namespace kel::xlsx
