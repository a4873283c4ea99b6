/*
 * Draws contact-sheet pages as a PDF that cairo hands, piece by piece, to the caller's sink. The
 * factory at the end gives out a canvas only if its surface and context came up without error.
 * Callers measure with textWidth and pictureSize, draw with fill, drawText and drawPicture, close
 * each page with endPage and the document with finish. Positions come in with y pointing up. One
 * pango layout serves both measuring and drawing, so the text methods load it anew on each call.
 */
#include "media/CairoContactSheetCanvas.h"

#include <QImage>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>

#include "media/MediaReaders.h"

namespace kel::media {
namespace {

// Cairo calls this when it has bytes of the document to pass on. A false from the sink becomes a
// write error, which reaches the surface's status, and so ok(), by the time the surface is
// finished.
cairo_status_t writeContactSheetBytes(void* closure, const unsigned char* data,
                                      unsigned int length) {
    auto* sink = static_cast<PdfByteSink*>(closure);
    bool written = (*sink)(std::string_view(reinterpret_cast<const char*>(data), length));
    return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

class CairoContactSheetCanvas final : public ContactSheetCanvas {
  public:
    CairoContactSheetCanvas(double pageWidth, double pageHeight,
                            const ContactSheetTextStyles& styles, PdfByteSink sink)
        : pageHeight_(pageHeight), styles_(styles), sink_(std::move(sink)) {
        // Cairo keeps the address of sink_ and writes through it until the surface is finished, so
        // the canvas must stay at the address where it was built.
        surface_ = cairo_pdf_surface_create_for_stream(writeContactSheetBytes, &sink_, pageWidth,
                                                       pageHeight);
        cr_ = cairo_create(surface_);
        // A font map of its own (the default one is per thread) and metrics
        // without hinting, so that widths are the fonts' own.
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        // At 72 dots per inch one point is one cairo unit, so a 10 point font comes out 10 units
        // high on the page; at 96 it would be 13.33.
        pango_cairo_context_set_resolution(context_, 72);
        pango_context_set_round_glyph_positions(context_, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_cairo_update_context(cr_, context_);
        layout_ = pango_layout_new(context_);
        // Line breaks inside a text do not start a new line, which keeps every text on the single
        // baseline drawText places.
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
        for (size_t i = 0; i < styles_.size(); ++i) {
            fonts_[i] = pango_font_description_new();
            pango_font_description_set_family(fonts_[i], "DejaVu Sans");
            pango_font_description_set_weight(
                fonts_[i], styles_[i].bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            // Pango counts font sizes in 1/1024 points: 8.5 becomes 8704. Rounding keeps a size
            // that has no exact binary form from falling one unit short.
            pango_font_description_set_size(fonts_[i],
                                            int(std::lround(styles_[i].size * PANGO_SCALE)));
        }
    }

    ~CairoContactSheetCanvas() override {
        for (PangoFontDescription* font : fonts_)
            if (font) pango_font_description_free(font);
        if (layout_) g_object_unref(layout_);
        if (context_) g_object_unref(context_);
        if (fontMap_) g_object_unref(fontMap_);
        if (cr_) cairo_destroy(cr_);
        if (surface_) {
            // Finishing may still write the end of the document through sink_, which is alive here
            // because members are destroyed after this body. After finish() it does nothing more.
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
    }

    // Both statuses stay in error once they fail, so one check after a run of drawing calls is
    // enough.
    bool usable() const {
        return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
               cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }

    void beginPage() override {}

    // Emits the page and leaves a blank one for the next drawing, which is why beginPage has
    // nothing to do.
    void endPage() override { cairo_show_page(cr_); }

    void finish() override {
        if (finished_) return;
        finished_ = true;
        cairo_surface_finish(surface_);
    }

    bool ok() const override { return usable(); }

    // The given y is the lower edge, while cairo wants the upper one. On a page 800 high, y 100
    // and height 50 give deviceY(150) = 650, and the rectangle runs down to 700.
    void fill(double x, double y, double width, double height, double grey) override {
        cairo_set_source_rgb(cr_, grey, grey, grey);
        cairo_rectangle(cr_, x, deviceY(y + height), width, height);
        cairo_fill(cr_);
    }

    std::optional<ContactSheetPictureSize> pictureSize(std::string_view encoded) override {
        const QSize size = encodedPictureSize(encoded);
        if (!size.isValid() || size.isEmpty()) return std::nullopt;
        return ContactSheetPictureSize{size.width(), size.height()};
    }

    // The picture is stretched to exactly width by height, so the caller must keep its
    // proportions. One that cannot be decoded is left out without an error.
    void drawPicture(std::string_view encoded, double x, double y, double width,
                     double height) override {
        if (width <= 0 || height <= 0) return;
        const QImage image = decodedPicture(encoded);
        if (image.isNull()) return;
        // Copied into an image surface of cairo's own, which the document
        // may keep referring to until the page is written.
        const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* source =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height());
        if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(source);
            return;
        }
        cairo_surface_flush(source);
        unsigned char* data = cairo_image_surface_get_data(source);
        const int stride = cairo_image_surface_get_stride(source);
        // Four bytes a pixel, in the layout both ARGB32 formats share. Rows are copied one at a
        // time because the two images may pad their rows differently.
        const size_t rowBytes = size_t(pixels.width()) * 4;
        for (int row = 0; row < pixels.height(); ++row)
            std::memcpy(data + size_t(row) * size_t(stride), pixels.constScanLine(row), rowBytes);
        cairo_surface_mark_dirty(source);
        cairo_save(cr_);
        // Moves the origin to the picture's upper left corner and scales so that one unit is one
        // pixel: 400 pixels drawn 200 wide scale by 0.5. The restore below keeps this from the
        // drawing that follows.
        cairo_translate(cr_, x, deviceY(y + height));
        cairo_scale(cr_, width / pixels.width(), height / pixels.height());
        cairo_set_source_surface(cr_, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BEST);
        cairo_rectangle(cr_, 0, 0, pixels.width(), pixels.height());
        cairo_fill(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(source);
    }

    double textWidth(const std::string& text, ContactSheetText style) override {
        if (text.empty()) return 0;
        setText(text, style);
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        return double(logical.width) / PANGO_SCALE;
    }

    void drawText(const std::string& text, ContactSheetText style, double x,
                  double baseline) override {
        if (text.empty()) return;
        setText(text, style);
        const double grey = styles_[size_t(style)].grey;
        const double baselineOffset = double(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
        cairo_set_source_rgb(cr_, grey, grey, grey);
        // Pango places a layout by its top, so the baseline's depth in it is taken off. With page
        // height 800, baseline 700 and an offset of 10, the top goes to 90 and the baseline to
        // 100.
        cairo_move_to(cr_, x, deviceY(baseline) - baselineOffset);
        pango_cairo_show_layout(cr_, layout_);
    }

  private:
    // The one place PDF's upward y becomes cairo's downward one.
    double deviceY(double y) const { return pageHeight_ - y; }

    // The style's value is the index into both fonts_ and styles_, so their order must follow the
    // enumeration.
    void setText(const std::string& text, ContactSheetText style) {
        pango_layout_set_font_description(layout_, fonts_[size_t(style)]);
        pango_layout_set_text(layout_, text.data(), int(text.size()));
    }

    double pageHeight_;
    ContactSheetTextStyles styles_;
    PdfByteSink sink_;
    bool finished_ = false;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
    std::array<PangoFontDescription*, 3> fonts_{};
};

}  // namespace

// On failure the canvas is destroyed here, which also releases its surface and context.
std::unique_ptr<ContactSheetCanvas> makeCairoContactSheetCanvas(
    double pageWidth, double pageHeight, const ContactSheetTextStyles& styles, PdfByteSink sink) {
    auto canvas =
        std::make_unique<CairoContactSheetCanvas>(pageWidth, pageHeight, styles, std::move(sink));
    if (!canvas->usable()) return nullptr;
    return canvas;
}

}  // namespace kel::media
