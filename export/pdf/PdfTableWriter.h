// A paged table on A4 landscape PDF pages: a title block on the first page,
// a shaded header row repeated on every page, zebra rows that alternate on
// across pages, thin column rules, and one line per cell cut with "…" when
// it does not fit. Columns that start past the page's right edge are not
// drawn; the first page names them under the title.
//
// Column widths come from the header and the first 400 rows; rows are held
// until then, and every later row is drawn as it arrives and forgotten, so
// memory does not grow with the table.
//
// The drawing (cairo's PDF surface, pango's layout) lives in the media
// module (metadata/MediaModule.h), loaded when the first table is made;
// this class is its face and makes every text drawable before it passes.
//
// One writer per document, used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MediaModule.h"

namespace kel {

class PdfTableWriter {
  public:
    static constexpr double kPageWidth = 841.89;
    static constexpr double kPageHeight = 595.28;
    static constexpr double kMargin = 36;
    static constexpr double kMinColumnWidth = 46;
    static constexpr double kMaxColumnWidth = 230;
    static constexpr double kBodySize = 8.5;
    static constexpr double kTitleSize = 15;
    static constexpr double kRowHeight = 15;
    static constexpr double kPad = 4;
    static constexpr size_t kMeasuredRows = 400;

    // The start of the line under the title that names the columns left out.
    static constexpr std::string_view kLeftOutIntroduction =
        "Columns left out, wider than the page:";

    // Nothing when `columns` is empty or no PDF surface can be made over
    // `sink`. Throws MediaModuleError when the media module can't be loaded.
    static std::unique_ptr<PdfTableWriter> make(std::string title, std::vector<std::string> columns,
                                                int64_t rowCount, PdfByteSink sink);
    virtual ~PdfTableWriter() = default;
    PdfTableWriter(const PdfTableWriter&) = delete;
    PdfTableWriter& operator=(const PdfTableWriter&) = delete;

    // Holds the row until 400 are held (then lays out), or draws it once
    // laid out.
    void append(std::vector<std::string> cells);
    // Fixes the column widths and draws the held rows. Once only.
    virtual void layout() = 0;
    // Completes and closes the document (laying out and drawing what is
    // held, and a page even with no rows). A second call does nothing.
    virtual void finish() = 0;

    virtual bool laidOut() const = 0;
    // After the layout: the columns that start past the page's right edge,
    // in order. They are not drawn; the first page names them under the
    // title (a column cut by the edge is drawn, its cells cut with "…").
    virtual std::vector<std::string> leftOutColumns() const = 0;
    virtual const std::vector<double>& widths() const = 0;
    // Whether the surface has met no error (a failed write included).
    virtual bool ok() const = 0;

    // Pango takes well-formed UTF-8 without NUL characters only.
    static std::string drawableText(std::string_view text);

  protected:
    PdfTableWriter() = default;
    // `append` with cells already drawable.
    virtual void appendDrawable(std::vector<std::string> cells) = 0;
};

}  // namespace kel
