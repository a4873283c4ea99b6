// Checksum tables: CSV or TSV text and JSON rows (an array of objects, or
// an object whose "files" member holds one) with a path column and one or
// more checksum columns, such as the program's own exports with their "MD5
// Checksum" and "SHA256 Checksum" columns.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/manifest/Manifest.h"

namespace kel::manifest_reading {

// Whether the first non-empty line, lower-cased, holds a comma or a tab and
// also "md5" or "sha".
bool looksLikeChecksumTable(std::string_view text, bool latin1);

// Hands every row of CSV text to `row` (fields in order; the vector is
// reused between calls). The first line decides the delimiter: a tab
// unless it also holds a comma. Rows whose fields are all empty are not
// handed out.
void forEachCsvRow(std::string_view text, bool latin1,
                   const std::function<void(std::vector<std::string>&)>& row);

// The manifest of a CSV table (the first row is the header). Throws
// ReadError::noChecksums(name) without a path column, a checksum column or
// a single usable row.
Manifest manifestFromCsv(std::string_view text, bool latin1, const std::string& name);

// The manifest of JSON rows. Throws ReadError::unreadable(name) for text
// that is not JSON, and noChecksums(name) as manifestFromCsv does.
Manifest manifestFromJson(std::string_view text, bool latin1, const std::string& name);

}  // namespace kel::manifest_reading
