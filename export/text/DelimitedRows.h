// CSV and TSV. Fields are quoted only when they hold a line feed, vertical
// tab, form feed, carriage return, double quote, U+0085, U+2028, U+2029 or
// the delimiter; inner double quotes are doubled. Nothing else is quoted:
// a tab in CSV, a comma in TSV, surrounding spaces and a leading "=", "+",
// "-" or "@" are written as they are (no formula neutralising: the file
// holds the data unchanged). Every line ends with a line feed alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/text/RowWriter.h"

namespace kel {

// Builds one line at a time.
class DelimitedWriter {
  public:
    explicit DelimitedWriter(char delimiter);

    void writeField(std::string_view text);
    // Appends the line end, hands the line to `out` and starts a new line.
    void endRow(std::string& out);
    bool needsQuoting(std::string_view text) const;

  private:
    char delimiter_;
    std::string output_;
    size_t currentField_ = 0;
};

class DelimitedRows : public RowWriter {
  public:
    DelimitedRows(const ColumnRenderer& renderer, char delimiter);

    void header(int64_t count, std::string& out) override;
    void row(const FileRecord& record, std::string& out) override;
    void footer(std::string& out) override {}

  private:
    ColumnRenderer renderer_;
    std::vector<ExportColumn> columns_;
    DelimitedWriter writer_;
};

}  // namespace kel
