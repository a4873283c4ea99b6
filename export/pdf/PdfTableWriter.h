// A paged table on A4 landscape PDF pages: a title block on the first page,
// a shaded header row repeated on every page, zebra rows that alternate on
// across pages, thin column rules, and one line per cell cut with "…" when
// it does not fit. Drawn with cairo's PDF surface and laid out with pango (one line per
// cell, no wrapping) in
// pinned fonts ("DejaVu Sans" 8.5 and 15 points, hinting off), so the same
// rows give the same document on every machine.
//
// Column widths come from the header and the first 400 rows; rows are held
// until then, and every later row is drawn as it arrives and forgotten, so
// memory does not grow with the table.
//
// Lengths are PDF points with the y axis pointing up, as a PDF page counts
// them; the drawing converts to cairo's downward axis in one place.
//
// One writer per document, used by one thread.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// Receives the document's bytes in order; false stops the document with a
// write error.
using PdfByteSink = std::function<bool(std::string_view bytes)>;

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

    // Nothing when `columns` is empty or no PDF surface can be made over
    // `sink`.
    static std::unique_ptr<PdfTableWriter> make(std::string title, std::vector<std::string> columns,
                                                int64_t rowCount, PdfByteSink sink);
    ~PdfTableWriter();
    PdfTableWriter(const PdfTableWriter&) = delete;
    PdfTableWriter& operator=(const PdfTableWriter&) = delete;

    // Holds the row until 400 are held (then lays out), or draws it once
    // laid out.
    void append(std::vector<std::string> cells);
    // Fixes the column widths and draws the held rows. Once only.
    void layout();
    // Draws one body row; only after the layout.
    void addRow(const std::vector<std::string>& cells);
    // Completes and closes the document (laying out and drawing what is
    // held, and a page even with no rows). A second call does nothing.
    void finish();

    // The start of the line under the title that names the columns left out.
    static constexpr std::string_view kLeftOutIntroduction =
        "Columns left out, wider than the page:";

    bool laidOut() const { return laidOut_; }
    // After the layout: the columns that start past the page's right edge,
    // in order. They are not drawn; the first page names them under the
    // title (a column cut by the edge is drawn, its cells cut with "…").
    std::vector<std::string> leftOutColumns() const;
    const std::vector<double>& widths() const { return widths_; }
    // Whether the surface has met no error (a failed write included).
    bool ok() const;

  private:
    struct Style;
    PdfTableWriter(std::string title, std::vector<std::string> columns, int64_t rowCount);

    void beginPage();
    // kLeftOutIntroduction and the left-out names, broken into lines that
    // fit the page; nothing when every column is drawn.
    std::vector<std::string> leftOutLines();
    void endPage();
    double tableWidth() const;
    double textWidth(const std::string& text, const Style& style);
    // `text`, or its longest start followed by "…" that fits `room`; the
    // layout is left holding the returned line.
    std::string fittedText(const std::string& text, const Style& style, double room);
    // One line of text in `style` with its baseline at `baseline` (PDF y),
    // cut with "…" to `room`, clipped to `clip` (x, y, w, h in PDF units)
    // when it still overflows.
    void drawLine(const std::string& text, const Style& style, double x, double baseline,
                  double room, double clipX, double clipY, double clipW, double clipH);
    void drawCells(const std::vector<std::string>& texts, const Style& style, double top);
    void fill(double x, double y, double w, double h, const double rgb[3]);
    void stroke(double x0, double y0, double x1, double y1, const double rgb[3]);

    std::string title_;
    std::vector<std::string> columns_;
    int64_t rowCount_ = 0;
    PdfByteSink sink_;

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
    std::unique_ptr<Style> body_, head_, title_style_, muted_;

    std::vector<double> widths_;
    std::vector<double> colX_;
    std::vector<std::vector<std::string>> pending_;
    bool laidOut_ = false;
    bool firstPage_ = true;
    bool pageOpen_ = false;
    double y_ = 0;
    double tableTop_ = 0;
    double headerBottom_ = 0;
    int64_t rowIndex_ = 0;
    bool closed_ = false;
};

}  // namespace kel
