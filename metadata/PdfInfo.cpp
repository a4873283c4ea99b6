#include "metadata/PdfInfo.h"

#include <poppler-document.h>
#include <poppler-global.h>

#include <memory>
#include <mutex>

#include "metadata/RegularFile.h"
#include "model/Text.h"

namespace kel {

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

std::unique_ptr<poppler::document> open(const FilePath& path) {
    preparePoppler();
    auto file = RegularFile::openIfRegular(path);
    if (!file) return nullptr;
    // poppler opens by name: give it the descriptor's /proc name so that it
    // reads the very file checked above.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(file->procPath()));
    if (!document || document->is_locked()) return nullptr;
    return document;
}

std::optional<std::string> info(const poppler::document& document, const char* key) {
    poppler::ustring value = document.info_key(key);
    if (value.empty()) return std::nullopt;
    poppler::byte_array utf8 = value.to_utf8();
    std::string text = lossyUtf8(std::string_view(utf8.data(), utf8.size()));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<PdfInfo> readPdfInfo(const FilePath& path) {
    auto document = open(path);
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

std::optional<int64_t> pdfPageCount(const FilePath& path) {
    auto document = open(path);
    if (!document) return std::nullopt;
    return static_cast<int64_t>(document->pages());
}

}  // namespace kel
