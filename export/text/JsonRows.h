// The two JSON forms: an array of one object per record.
//
// Modern form: keys are the column headers, a repeated header numbered
// ("Name (2)"); values are the raw values (sizes as plain byte counts, whole
// doubles below 10^15 as integers, non-finite doubles as null, dates as
// "2024-03-05T07:08:09Z"), booleans as true/false, a missing value null.
//
// Legacy form: the shape the previous version's serializer printed — two-space
// indentation, " : " between key and value, every "/" escaped as "\/",
// numbers from doubles in their shortest form, booleans as 1/0; a repeated
// header keeps one member (the later value). Written by hand so the shape is
// exact.
//
// Both: "[\n" + objects joined by ",\n" + "\n]"; no records give "[\n\n]".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/text/RowWriter.h"
#include "model/CellValue.h"

namespace kel {

// The JSON string literal of a UTF-8 text, quotes included: \b \t \n \f \r
// \" \\ and \u00XX (lower-case hex) for the other controls; everything else
// (U+007F, non-ASCII, "/") unchanged.
std::string jsonString(std::string_view text);
// The modern form's value text of a record value.
std::string jsonValue(const std::optional<CellValue>& value);

class LegacyJSONRows : public RowWriter {
  public:
    explicit LegacyJSONRows(const ColumnRenderer& renderer);

    void header(int64_t count, std::string& out) override { out += "[\n"; }
    void row(const FileRecord& record, std::string& out) override;
    void footer(std::string& out) override { out += "\n]"; }

  private:
    ColumnRenderer renderer_;
    std::vector<ExportColumn> columns_;
    // The member of each column: the first column with its header.
    std::vector<size_t> memberOf_;
    std::vector<std::string> encodedKeys_;
    bool first_ = true;
};

class ModernJSONRows : public RowWriter {
  public:
    explicit ModernJSONRows(const ColumnRenderer& renderer);

    void header(int64_t count, std::string& out) override { out += "[\n"; }
    void row(const FileRecord& record, std::string& out) override;
    void footer(std::string& out) override { out += "\n]"; }

    const std::vector<std::string>& encodedKeys() const { return encodedKeys_; }

  private:
    ColumnRenderer renderer_;
    std::vector<ExportColumn> columns_;
    std::vector<std::string> encodedKeys_;
    bool first_ = true;
};

}  // namespace kel
