#include "metadata/PdfInfo.h"

#include <poppler-document.h>
#include <poppler-global.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string>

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

// A document and, when the file was read whole, the bytes it reads from
// (declared first, so that they outlive the document).
struct OpenDocument {
    std::string bytes;
    std::unique_ptr<poppler::document> document;
};

bool usable(const std::unique_ptr<poppler::document>& document) {
    return document && !document->is_locked();
}

OpenDocument openInMemory(std::string bytes) {
    preparePoppler();
    OpenDocument opened{std::move(bytes), nullptr};
    if (opened.bytes.size() > size_t(std::numeric_limits<int>::max())) return opened;
    opened.document.reset(
        poppler::document::load_from_raw_data(opened.bytes.data(), int(opened.bytes.size())));
    if (!usable(opened.document)) opened.document.reset();
    return opened;
}

OpenDocument openInPlace(const RegularFile& file) {
    preparePoppler();
    // poppler opens by name: give it the descriptor's /proc name so that it
    // reads the very file checked before.
    OpenDocument opened{std::string(), nullptr};
    opened.document.reset(poppler::document::load_from_file(file.procPath()));
    if (!usable(opened.document)) opened.document.reset();
    return opened;
}

OpenDocument open(const FilePath& path) {
    auto file = RegularFile::openIfRegular(path);
    if (!file) return {};
    // Read in place, poppler opens the file again and reads it a few
    // hundred bytes at a time; a small file costs fewer calls read whole.
    if (auto bytes = file->readWhole(kWholePdfReadLimit)) return openInMemory(std::move(*bytes));
    if (file->keepsAccessTime())
        if (auto bytes = file->readWhole(kWholePdfReadLimitKeepingAccessTime))
            return openInMemory(std::move(*bytes));
    return openInPlace(*file);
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

std::optional<PdfInfo> infoOf(const OpenDocument& opened) {
    if (!opened.document) return std::nullopt;
    const poppler::document& document = *opened.document;
    PdfInfo result;
    result.pageCount = document.pages();
    result.title = info(document, "Title");
    result.author = info(document, "Author");
    result.creator = info(document, "Creator");
    result.subject = info(document, "Subject");
    int major = 0, minor = 0;
    document.get_pdf_version(&major, &minor);
    result.version = std::to_string(major) + "." + std::to_string(minor);
    return result;
}

}  // namespace

std::optional<PdfInfo> readPdfInfo(const FilePath& path) {
    return infoOf(open(path));
}

std::optional<int64_t> pdfPageCount(const FilePath& path) {
    OpenDocument opened = open(path);
    if (!opened.document) return std::nullopt;
    return static_cast<int64_t>(opened.document->pages());
}

std::optional<PdfInfo> pdfInfoInMemory(std::string bytes) {
    return infoOf(openInMemory(std::move(bytes)));
}

std::optional<PdfInfo> pdfInfoInPlace(const FilePath& path) {
    auto file = RegularFile::openIfRegular(path);
    if (!file) return std::nullopt;
    return infoOf(openInPlace(*file));
}

}  // namespace kel
