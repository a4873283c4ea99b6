// The drawing side of the PDF table (export/pdf/PdfTableWriter.h) with
// cairo's PDF surface and pango's layout, in the media module.
#include "media/CairoPdfTableWriter.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>

namespace kel::media {
namespace {

// No cell or rule is drawn to the right of this; columns that start at or beyond it are named on
// the first page instead.
constexpr double kRight = PdfTableWriter::kPageWidth - PdfTableWriter::kMargin;  // 805.89
constexpr double kTitleRoom = PdfTableWriter::kPageWidth - 2 * PdfTableWriter::kMargin;
constexpr double kContentTop = PdfTableWriter::kPageHeight - PdfTableWriter::kMargin;

constexpr const char* kEllipsis = "\u2026";

constexpr double kInk[3] = {0.12, 0.12, 0.14};
constexpr double kMuted[3] = {0.42, 0.42, 0.45};
constexpr double kHeadBackground[3] = {0.93, 0.93, 0.94};
constexpr double kZebraBackground[3] = {0.97, 0.97, 0.98};
constexpr double kLineGray[3] = {0.72, 0.72, 0.74};
constexpr double kGridGray[3] = {0.85, 0.85, 0.87};
constexpr double kWhite[3] = {1, 1, 1};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PdfByteSink*>(closure);
    bool written = (*sink)(std::string_view(reinterpret_cast<const char*>(data), length));
    return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The PDF y of the page as cairo's downward y.
double deviceY(double y) {
    return PdfTableWriter::kPageHeight - y;
}

}  // namespace

// A font with its ascent and colour, made once per kind of text. It owns the font description,
// hence no copying, but only points at the colour, which must outlive it; the constants above do.
struct CairoPdfTableWriter::Style {
    PangoFontDescription* font = nullptr;
    double ascent = 0;
    const double* colour = kInk;

    Style(PangoContext* context, bool bold, double size, const double* ink) : colour(ink) {
        font = pango_font_description_new();
        pango_font_description_set_family(font, "DejaVu Sans");
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_size(font, int(std::lround(size * PANGO_SCALE)));
        // The ascent is the font's and not a given text's, so the cells of a row share one
        // baseline whatever letters they hold.
        PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
        ascent = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
        pango_font_metrics_unref(metrics);
    }
    ~Style() { pango_font_description_free(font); }
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;
};

CairoPdfTableWriter::CairoPdfTableWriter(std::string title, std::vector<std::string> columns,
                                         int64_t rowCount)
    : title_(std::move(title)), columns_(std::move(columns)), rowCount_(rowCount) {}

std::unique_ptr<CairoPdfTableWriter> CairoPdfTableWriter::make(std::string title,
                                                               std::vector<std::string> columns,
                                                               int64_t rowCount, PdfByteSink sink) {
    // A table needs at least one column: endPage reads the last entry of the column edges, and the
    // drawing of each page rests on them.
    if (columns.empty()) return nullptr;
    std::unique_ptr<CairoPdfTableWriter> writer(
        new CairoPdfTableWriter(std::move(title), std::move(columns), rowCount));
    // The sink must be in its final place before the surface is made, since cairo keeps its
    // address. The writer is already on the heap, so handing over the pointer later does not move
    // it.
    writer->sink_ = std::move(sink);
    writer->surface_ =
        cairo_pdf_surface_create_for_stream(writeToSink, &writer->sink_, kPageWidth, kPageHeight);
    // On an early return the writer's destructor cleans up; the members not yet made are still
    // null and are skipped there.
    if (cairo_surface_status(writer->surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
    // The document's title is the list's, for viewers' title bars and search.
    if (!writer->title_.empty())
        cairo_pdf_surface_set_metadata(writer->surface_, CAIRO_PDF_METADATA_TITLE,
                                       writer->title_.c_str());
    writer->cr_ = cairo_create(writer->surface_);
    if (cairo_status(writer->cr_) != CAIRO_STATUS_SUCCESS) return nullptr;

    // A font map of its own (the default one is per thread) and metrics
    // without hinting, so that widths are the fonts' own.
    writer->fontMap_ = pango_cairo_font_map_new();
    writer->context_ = pango_font_map_create_context(writer->fontMap_);
    // Makes one point one cairo unit, so text widths can be compared directly with page lengths.
    pango_cairo_context_set_resolution(writer->context_, 72);
    pango_context_set_round_glyph_positions(writer->context_, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(writer->context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_update_context(writer->cr_, writer->context_);
    writer->layout_ = pango_layout_new(writer->context_);
    pango_layout_set_single_paragraph_mode(writer->layout_, TRUE);

    writer->body_ = std::make_unique<Style>(writer->context_, false, kBodySize, kInk);
    writer->head_ = std::make_unique<Style>(writer->context_, true, kBodySize, kInk);
    writer->title_style_ = std::make_unique<Style>(writer->context_, true, kTitleSize, kInk);
    writer->muted_ = std::make_unique<Style>(writer->context_, false, kBodySize, kMuted);
    return writer;
}

// The surface is finished in this body because that may still write through sink_, which is
// destroyed only afterwards.
CairoPdfTableWriter::~CairoPdfTableWriter() {
    body_.reset();
    head_.reset();
    title_style_.reset();
    muted_.reset();
    if (layout_) g_object_unref(layout_);
    if (context_) g_object_unref(context_);
    if (fontMap_) g_object_unref(fontMap_);
    if (cr_) cairo_destroy(cr_);
    if (surface_) {
        // A writer dropped without finish() still closes its document.
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
}

bool CairoPdfTableWriter::ok() const {
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

// Besides measuring, this leaves the text and its font in layout_, and fittedText and drawLine
// rely on that. An empty text returns early and leaves the layout's earlier content in place.
double CairoPdfTableWriter::textWidth(const std::string& text, const Style& style) {
    if (text.empty()) return 0;
    pango_layout_set_font_description(layout_, style.font);
    pango_layout_set_text(layout_, text.data(), int(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

std::string CairoPdfTableWriter::fittedText(const std::string& text, const Style& style,
                                            double room) {
    if (textWidth(text, style) <= room) return text;
    // Pango finds where the line must be cut; the cut line is then drawn as
    // plain text, because pango's own ellipsis carries the hidden text along
    // as the PDF's actual text, so copied or extracted text would differ
    // from what the page shows.
    pango_layout_set_width(layout_, int(std::floor(room * PANGO_SCALE)));
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    size_t cut = 0;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, 0);
    // The run flagged as the ellipsis carries the byte offset at which the hidden text begins. If
    // there is no such run, cut stays 0 and only the mark is returned.
    for (GSList* run = line ? line->runs : nullptr; run; run = run->next) {
        const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
        if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) {
            cut = size_t(item->offset);
            break;
        }
    }
    pango_layout_set_width(layout_, -1);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
    // Whole characters only; step back while the measured line is too wide.
    cut = std::min(cut, text.size());
    // Each round gives up at least one byte, so the loop ends, at the latest with the mark alone
    // even if that is too wide. In UTF-8 the bytes after a character's first have 10 as their top
    // bits: a cut before the A9 of C3 A9 gives A9 & C0 = 80 and moves back to C3.
    for (;;) {
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        std::string shown = text.substr(0, cut) + kEllipsis;
        if (textWidth(shown, style) <= room || cut == 0) return shown;
        --cut;
    }
}

// The text must not be empty: textWidth would leave the layout untouched, and the line drawn
// before would appear again here.
void CairoPdfTableWriter::drawLine(const std::string& text, const Style& style, double x,
                                   double baseline, double room, double clipX, double clipY,
                                   double clipW, double clipH) {
    // fittedText leaves the layout holding the line it returns, measured.
    fittedText(text, style, room);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // fittedText returns a line wider than the room only when it has run out of characters to
    // drop, so the clip is needed just for very narrow cells.
    const bool overflows = double(logical.width) / PANGO_SCALE > room;
    const double baselineOffset = double(pango_layout_get_baseline(layout_)) / PANGO_SCALE;

    cairo_save(cr_);
    if (overflows) {  // not even the mark fits
        cairo_rectangle(cr_, clipX, deviceY(clipY + clipH), clipW, clipH);
        cairo_clip(cr_);
    }
    cairo_set_source_rgb(cr_, style.colour[0], style.colour[1], style.colour[2]);
    // Pango draws from the layout's top, so the baseline's depth in the layout is taken off to put
    // the letters on the wanted line.
    cairo_move_to(cr_, x, deviceY(baseline) - baselineOffset);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
}

void CairoPdfTableWriter::drawCells(const std::vector<std::string>& texts, const Style& style,
                                    double top) {
    const double baseline = top - kPad - style.ascent;
    double x = kMargin;
    // The widths set how many cells are drawn: a row with fewer texts leaves the rest blank, and
    // surplus texts are ignored.
    for (size_t column = 0; column < widths_.size(); ++column) {
        if (x >= kRight) break;
        const double width = widths_[column];
        // A column crossing the right edge keeps the part that is on the page. One starting at 700
        // with width 200 gets 105.89, and its text is shortened to that less the padding.
        const double visible = std::min(kRight, x + width) - x;
        const double room = visible - 2 * kPad;
        if (column < texts.size() && !texts[column].empty() && room > 0)
            drawLine(texts[column], style, x + kPad, baseline, room, x, top - kRowHeight, visible,
                     kRowHeight);
        x += width;
    }
}

// The point (x, y) is the lower left corner, so the upper edge y + h is what becomes cairo's
// starting y.
void CairoPdfTableWriter::fill(double x, double y, double w, double h, const double rgb[3]) {
    cairo_set_source_rgb(cr_, rgb[0], rgb[1], rgb[2]);
    cairo_rectangle(cr_, x, deviceY(y + h), w, h);
    cairo_fill(cr_);
}

void CairoPdfTableWriter::stroke(double x0, double y0, double x1, double y1, const double rgb[3]) {
    cairo_set_source_rgb(cr_, rgb[0], rgb[1], rgb[2]);
    cairo_set_line_width(cr_, 0.5);
    cairo_move_to(cr_, x0, deviceY(y0));
    cairo_line_to(cr_, x1, deviceY(y1));
    cairo_stroke(cr_);
}

// The width actually on the page: the sum of the columns, cut off at the right edge.
double CairoPdfTableWriter::tableWidth() const {
    double sum = 0;
    for (double w : widths_) sum += w;
    return std::max(0.0, std::min(kRight, kMargin + sum) - kMargin);
}

// Fixes the column widths once, then draws the rows held back so far. Callers may ask for it
// early; a second call does nothing.
void CairoPdfTableWriter::layout() {
    if (laidOut_) return;
    widths_.assign(columns_.size(), 0);
    // Headings are measured in bold, as they are drawn, and the cells in the body font. Rows past
    // kMeasuredRows do not influence the widths, so their longer texts are cut.
    for (size_t c = 0; c < columns_.size(); ++c) widths_[c] = textWidth(columns_[c], *head_);
    const size_t measured = std::min(pending_.size(), kMeasuredRows);
    for (size_t r = 0; r < measured; ++r) {
        const std::vector<std::string>& row = pending_[r];
        for (size_t c = 0; c < columns_.size() && c < row.size(); ++c)
            widths_[c] = std::max(widths_[c], textWidth(row[c], *body_));
    }
    std::vector<double> wanted(widths_.size());
    double total = 0;
    for (size_t c = 0; c < widths_.size(); ++c) {
        // The unclamped width is kept in wanted, because the sharing below needs to know which
        // columns the upper limit cut and by how much.
        wanted[c] = widths_[c] + 2 * kPad;
        widths_[c] = std::clamp(wanted[c], kMinColumnWidth, kMaxColumnWidth);
        total += widths_[c];
    }
    // Room the page has to spare goes to the columns the greatest width cut,
    // evenly, each up to the width its text wants, before any cell is cut.
    double spare = kRight - kMargin - total;
    // If the columns are already too wide, spare is negative and the loop is skipped. Each round
    // either satisfies a column or uses up the room. With 100 to spare and two columns lacking 20
    // and 200, the share is 50: they take 20 and 50, and the 30 left goes to the second in the
    // next round.
    while (spare > 0.5) {
        size_t cut = 0;
        for (size_t c = 0; c < widths_.size(); ++c) cut += widths_[c] < wanted[c] ? 1 : 0;
        if (cut == 0) break;
        const double share = spare / double(cut);
        for (size_t c = 0; c < widths_.size(); ++c) {
            if (widths_[c] >= wanted[c]) continue;
            const double grown = std::min(wanted[c], widths_[c] + share);
            spare -= grown - widths_[c];
            widths_[c] = grown;
        }
    }
    // The left edge of each column and, as one entry more, the right end of the table. Widths 50
    // and 80 give kMargin, kMargin + 50 and kMargin + 130.
    colX_.assign(1, kMargin);
    for (double w : widths_) colX_.push_back(colX_.back() + w);
    laidOut_ = true;
    // The edges must be complete before this, since the first row opens a page, which draws the
    // headings and names the left-out columns from them.
    std::vector<std::vector<std::string>> held;
    held.swap(pending_);
    for (const std::vector<std::string>& row : held) addRow(row);
}

// Only a column that starts at or past the right edge counts as left out; one that is partly
// visible does not. Before the layout there are no edges, and the list is empty.
std::vector<std::string> CairoPdfTableWriter::leftOutColumns() const {
    std::vector<std::string> names;
    for (size_t c = 0; c < columns_.size() && c < colX_.size(); ++c)
        if (colX_[c] >= kRight) names.push_back(columns_[c]);
    return names;
}

std::vector<std::string> CairoPdfTableWriter::leftOutLines() {
    std::vector<std::string> lines;
    const std::vector<std::string> names = leftOutColumns();
    if (names.empty()) return lines;
    std::string line = std::string(kLeftOutIntroduction);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string part = names[i] + (i + 1 < names.size() ? "," : ".");
        const std::string longer = line + " " + part;
        // The introduction never stands alone on a line: the first name is joined to it even if
        // the two are too wide, and drawLine then shortens the line. Later names move to a new
        // line when they do not fit.
        if (line != kLeftOutIntroduction && textWidth(longer, *muted_) > kTitleRoom) {
            lines.push_back(std::move(line));
            line = part;
        } else {
            line = longer;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

// Rows wait until there are enough to measure. The row that brings the count to kMeasuredRows
// triggers the layout, which draws it with the others; later rows are drawn at once.
void CairoPdfTableWriter::appendDrawable(std::vector<std::string> cells) {
    if (laidOut_) {
        addRow(cells);
        return;
    }
    pending_.push_back(std::move(cells));
    if (pending_.size() >= kMeasuredRows) layout();
}

void CairoPdfTableWriter::beginPage() {
    cairo_identity_matrix(cr_);
    fill(0, 0, kPageWidth, kPageHeight, kWhite);
    y_ = kContentTop;
    if (firstPage_) {
        if (!title_.empty())
            drawLine(title_, *title_style_, kMargin, kContentTop - title_style_->ascent, kTitleRoom,
                     kMargin, 0, kTitleRoom, kPageHeight);
        // Taken off even without a title, so the count stands at the same height either way. That
        // count is the number given to the constructor, not the rows appended.
        y_ -= 23;
        drawLine(std::to_string(rowCount_) + " items", *muted_, kMargin, y_ - muted_->ascent,
                 kTitleRoom, kMargin, 0, kTitleRoom, kPageHeight);
        // Columns past the page's edge are named, so that no reader takes
        // the table for all there is: as many lines as the names need.
        for (const std::string& line : leftOutLines()) {
            y_ -= 12;
            drawLine(line, *muted_, kMargin, y_ - muted_->ascent, kTitleRoom, kMargin, 0,
                     kTitleRoom, kPageHeight);
        }
        y_ -= 20.5;
        firstPage_ = false;
    }
    tableTop_ = y_;
    fill(kMargin, tableTop_ - kRowHeight, tableWidth(), kRowHeight, kHeadBackground);
    drawCells(columns_, *head_, tableTop_);
    // From here on y_ is the upper edge of the next row, and it moves down by kRowHeight with each
    // one.
    y_ = headerBottom_ = tableTop_ - kRowHeight;
    pageOpen_ = true;
}

// The rules are drawn last because only now is the lower end of the rows, y_, known; this also
// puts them on top of the row backgrounds.
void CairoPdfTableWriter::endPage() {
    stroke(kMargin, headerBottom_, std::min(kRight, colX_.back()), headerBottom_, kLineGray);
    for (double x : colX_) {
        stroke(std::min(x, kRight), tableTop_, std::min(x, kRight), y_, kGridGray);
        // The first edge at or past the limit is drawn on the limit itself and closes the table;
        // further ones would only repeat that line.
        if (x >= kRight) break;
    }
    cairo_show_page(cr_);
    pageOpen_ = false;
}

void CairoPdfTableWriter::addRow(const std::vector<std::string>& cells) {
    // Pages are opened only when a row needs one, so a last row that exactly fills its page leaves
    // no empty page behind it.
    if (!pageOpen_) {
        beginPage();
    } else if (!(y_ - kRowHeight > kMargin)) {
        // The row's lower edge must stay strictly above the margin; if it would just touch it, the
        // row goes to a new page, where beginPage sets y_ afresh.
        endPage();
        beginPage();
    }
    // rowIndex_ runs on across pages, so the stripes alternate through the whole table and a page
    // may begin with a shaded row.
    if (rowIndex_ % 2 == 1)
        fill(kMargin, y_ - kRowHeight, tableWidth(), kRowHeight, kZebraBackground);
    drawCells(cells, *body_, y_);
    y_ -= kRowHeight;
    ++rowIndex_;
}

void CairoPdfTableWriter::finish() {
    if (closed_) return;
    closed_ = true;
    // A table shorter than kMeasuredRows is still waiting in pending_; this draws it and may open
    // pages, so it has to come before the check of pageOpen_.
    if (!laidOut_) layout();
    if (pageOpen_) {
        endPage();
    } else if (rowIndex_ == 0) {
        // A table without rows still gets one page with its title, count and headings.
        beginPage();
        endPage();
    }
    cairo_surface_finish(surface_);
}

std::unique_ptr<PdfTableWriter> makeCairoPdfTableWriter(std::string title,
                                                        std::vector<std::string> columns,
                                                        int64_t rowCount, PdfByteSink sink) {
    return CairoPdfTableWriter::make(std::move(title), std::move(columns), rowCount,
                                     std::move(sink));
}

}  // namespace kel::media
