// The PDF table drawn with cairo's PDF surface and laid out with pango (one
// line per cell, no wrapping) in pinned fonts ("DejaVu Sans" 8.5 and 15
// points, hinting off), so the same rows give the same document on every
// machine. What it draws is described in export/pdf/PdfTableWriter.h.
//
// Lengths are PDF points with the y axis pointing up, as a PDF page counts
// them; the drawing converts to cairo's downward axis in one place.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "export/pdf/PdfTableWriter.h"

namespace kel::media {

class CairoPdfTableWriter final : public PdfTableWriter {
  public:
    // Nothing when `columns` is empty or no PDF surface can be made over
    // `sink`. Texts are well-formed UTF-8 without NULs.
    static std::unique_ptr<CairoPdfTableWriter> make(std::string title,
                                                     std::vector<std::string> columns,
                                                     int64_t rowCount, PdfByteSink sink);
    ~CairoPdfTableWriter() override;

    void layout() override;
    void finish() override;
    bool laidOut() const override { return laidOut_; }
    std::vector<std::string> leftOutColumns() const override;
    const std::vector<double>& widths() const override { return widths_; }
    bool ok() const override;

  protected:
    void appendDrawable(std::vector<std::string> cells) override;

  private:
    struct Style;
    CairoPdfTableWriter(std::string title, std::vector<std::string> columns, int64_t rowCount);

    // Draws one body row; only after the layout.
    void addRow(const std::vector<std::string>& cells);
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

std::unique_ptr<PdfTableWriter> makeCairoPdfTableWriter(std::string title,
                                                        std::vector<std::string> columns,
                                                        int64_t rowCount, PdfByteSink sink);

}  // namespace kel::media
