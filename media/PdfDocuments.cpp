// PDF documents through poppler: their information and their first page.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "media/MediaReaders.h"

namespace kel::media {
namespace {

// The smallest document poppler accepts.
constexpr char kEmptyPdf[] =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

// Never closed: detached readers may still use poppler while the process
// ends. Volatile, so that the store is kept and the document stays reachable.
poppler::document* volatile gKeptDocument = nullptr;

void preparePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        // poppler sets up its global state (font directories and the like)
        // when its first document opens and tears it down when its last one
        // closes, which costs more than reading a small PDF. One document
        // kept open for the life of the process keeps that state set up.
        gKeptDocument = poppler::document::load_from_raw_data(
            kEmptyPdf, static_cast<int>(sizeof kEmptyPdf - 1));
    });
}

using Document = std::unique_ptr<poppler::document>;

Document usable(poppler::document* opened) {
    Document document(opened);
    if (document && document->is_locked()) document.reset();
    return document;
}

Document openBytes(std::string_view bytes) {
    preparePoppler();
    if (bytes.size() > size_t(std::numeric_limits<int>::max())) return nullptr;
    return usable(poppler::document::load_from_raw_data(bytes.data(), int(bytes.size())));
}

// The value's UTF-8 bytes without the NULs some writers end it with;
// nothing when empty.
std::optional<std::string> info(const poppler::document& document, const char* key) {
    poppler::ustring value = document.info_key(key);
    if (value.empty()) return std::nullopt;
    poppler::byte_array utf8 = value.to_utf8();
    std::string text(utf8.data(), utf8.size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<PdfInfo> infoOf(const Document& document) {
    if (!document) return std::nullopt;
    PdfInfo result;
    result.pageCount = document->pages();
    result.title = info(*document, "Title");
    result.author = info(*document, "Author");
    result.creator = info(*document, "Creator");
    result.subject = info(*document, "Subject");
    int major = 0, minor = 0;
    document->get_pdf_version(&major, &minor);
    result.version = std::to_string(major) + "." + std::to_string(minor);
    return result;
}

poppler::image renderPdfPage(poppler::page& page, double dotsPerInch) {
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    return renderer.render_page(&page, dotsPerInch, dotsPerInch);
}

QImage copiedImage(const poppler::image& image) {
    if (!image.is_valid()) return {};
    const QImage view(reinterpret_cast<const uchar*>(image.const_data()), image.width(),
                      image.height(), image.bytes_per_row(), QImage::Format_ARGB32);
    return view.copy();
}

class PopplerPageDrawer final : public PdfPageDrawer {
  public:
    explicit PopplerPageDrawer(Document document) : document_(std::move(document)) {}

    int pageCount() const override { return document_->pages(); }

    QImage page(int index, double dotsPerInch) const override {
        try {
            if (index < 0 || index >= document_->pages() || dotsPerInch <= 0) return {};
            std::unique_ptr<poppler::page> page(document_->create_page(index));
            if (!page) return {};
            return copiedImage(renderPdfPage(*page, dotsPerInch));
        } catch (...) {
            return {};
        }
    }

  private:
    Document document_;
};

}  // namespace

std::unique_ptr<PdfPageDrawer> openPdfPageDrawer(const std::string& name) {
    preparePoppler();
    Document document = usable(poppler::document::load_from_file(name));
    if (!document) return nullptr;
    return std::make_unique<PopplerPageDrawer>(std::move(document));
}

std::optional<PdfInfo> pdfInfoOfBytes(std::string_view bytes) {
    return infoOf(openBytes(bytes));
}

std::optional<PdfInfo> pdfInfoOfNamedFile(const std::string& name) {
    preparePoppler();
    return infoOf(usable(poppler::document::load_from_file(name)));
}

QImage renderFirstPdfPage(std::string_view bytes, int width, int height) {
    Document doc = openBytes(bytes);
    if (!doc || doc->pages() < 1) return {};
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (!page) return {};
    poppler::rectf rect = page->page_rect();
    if (rect.width() <= 0 || rect.height() <= 0) return {};
    double dpi = 72.0 * std::min(width / rect.width(), height / rect.height());
    return copiedImage(renderPdfPage(*page, dpi));
}

}  // namespace kel::media
