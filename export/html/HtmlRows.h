// One self-contained HTML page holding the export as a table: a sticky title
// bar with the item count and a filter box, click-to-sort headers, zebra rows
// and a light and a dark scheme. Names and paths link to the items as file
// URLs (every byte outside the unreserved set percent-escaped, so spaces,
// apostrophes and non-UTF-8 bytes survive); folders and packages link with a
// trailing "/". The legacy form keeps the older sorting script and sort
// values and also asks the file system whether an unmarked path is a folder;
// the modern form never touches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/text/RowWriter.h"

namespace kel {

// &, <, >, " and ' as entities ("&#39;" for the apostrophe); nothing else.
std::string htmlEscape(std::string_view text);

class HTMLRows : public RowWriter {
  public:
    HTMLRows(const ColumnRenderer& renderer, bool legacy);

    bool needsCount() const override { return true; }
    void header(int64_t count, std::string& out) override;
    void row(const FileRecord& record, std::string& out) override;
    void footer(std::string& out) override;

    // The path the links are made from: the record's location, or the text
    // of its path cell when it has no location.
    static FilePath recordPath(const FileRecord& record);

  private:
    std::string linkFor(const FileRecord& record) const;

    bool legacy_;
    ColumnRenderer renderer_;
    std::vector<ExportColumn> columns_;
};

}  // namespace kel
