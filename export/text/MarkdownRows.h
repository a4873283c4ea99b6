// Markdown (GitHub table) rows. Bars are escaped and line breaks become one
// space; the modern form also doubles backslashes, the legacy form leaves
// them (so a data "\|" can shift cells in a table reader, as files of the
// previous version did). Names are passed through as they are, without HTML
// escaping: a viewer that renders raw HTML shows such names as markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/text/RowWriter.h"

namespace kel {

// The Markdown form of one header or cell text.
std::string markdownCell(std::string_view text, bool legacy);

class MarkdownRows : public RowWriter {
  public:
    MarkdownRows(const ColumnRenderer& renderer, bool legacy);

    void header(int64_t count, std::string& out) override;
    void row(const FileRecord& record, std::string& out) override;
    void footer(std::string& out) override {}

  private:
    bool legacy_;
    ColumnRenderer renderer_;
    std::vector<ExportColumn> columns_;
};

}  // namespace kel
