// The media module's entry point: the MediaModule interface served by the
// readers and writers of this folder. Nothing here may throw into the
// program that loaded the module; whatever fails gives "nothing".
#include <QImage>

#include "export/pdf/PdfTableWriter.h"
#include "media/CairoContactSheetCanvas.h"
#include "media/CairoPdfTableWriter.h"
#include "media/MediaReaders.h"
#include "metadata/MediaModule.h"

namespace kel::media {
namespace {

// Holds no state, so one const instance can serve all callers. Each method forwards to a free
// function and turns an exception into the empty value of its return type: nullopt, a null image
// or a null pointer. A caller therefore can't tell a thrown failure from an ordinary "nothing". A
// new method needs its own try block to keep that rule.
class Module final : public MediaModule {
  public:
    // The stop check may be empty. One that throws ends up in the catch below and gives no probe.
    std::optional<MediaProbe> probeMedia(int fd, int64_t size, const std::string& name,
                                         const std::function<bool()>& stopped) const override {
        try {
            return probeMediaFile(fd, size, name, stopped);
        } catch (...) {
            return std::nullopt;
        }
    }

    QImage videoFrame(int fd, int64_t size, const std::string& name, int width,
                      int height) const override {
        try {
            return firstVideoFrame(fd, size, name, width, height);
        } catch (...) {
            return {};
        }
    }

    std::optional<PdfInfo> pdfInfo(std::string_view bytes) const override {
        try {
            return pdfInfoOfBytes(bytes);
        } catch (...) {
            return std::nullopt;
        }
    }

    std::optional<PdfInfo> pdfInfoOfFile(const std::string& name) const override {
        try {
            return pdfInfoOfNamedFile(name);
        } catch (...) {
            return std::nullopt;
        }
    }

    // The page is scaled to fit the box with its proportions kept: a 612 by 792 point page in a
    // 200 by 200 box is drawn at about 18.2 dots per inch, giving roughly 155 by 200 pixels.
    QImage pdfFirstPage(std::string_view bytes, int width, int height) const override {
        try {
            return renderFirstPdfPage(bytes, width, height);
        } catch (...) {
            return {};
        }
    }

    std::optional<std::string> thumbnail(int fd, int64_t size, const std::string& name, int width,
                                         int height, int jpegQuality,
                                         int64_t inMemoryLimit) const override {
        try {
            return encodedThumbnail(fd, size, name, width, height, jpegQuality, inMemoryLimit);
        } catch (...) {
            return std::nullopt;
        }
    }

    std::optional<EncodedPicture> resizedPicture(std::string_view encoded, int maxPixels,
                                                 int boxWidth, int boxHeight, int dotsPerInch,
                                                 int jpegQuality) const override {
        try {
            // The namespace is needed: the unqualified name would find this member first and call
            // itself without end.
            return media::resizedPicture(encoded, maxPixels, boxWidth, boxHeight, dotsPerInch,
                                         jpegQuality);
        } catch (...) {
            return std::nullopt;
        }
    }

    std::optional<PropertyDictionary> imageProperties(std::string_view bytes) const override {
        try {
            return imagePropertiesOfBytes(bytes);
        } catch (...) {
            return std::nullopt;
        }
    }

    std::optional<PropertyDictionary> imagePropertiesOfFile(int fd) const override {
        try {
            return imagePropertiesOfOpenFile(fd);
        } catch (...) {
            return std::nullopt;
        }
    }

    // Three results are possible: nullopt when the bytes are empty or can't be read as an image,
    // an empty string when the image was read but couldn't be rewritten, and otherwise the
    // rewritten image. Callers must keep the first two apart.
    std::optional<std::string> strippedImage(std::string_view bytes) const override {
        try {
            // Qualified for the same reason as in resizedPicture: the member hides the free
            // function.
            return media::strippedImage(bytes);
        } catch (...) {
            return std::nullopt;
        }
    }

    // The drawer outlives this call, so the try block covers only the opening; the drawer's page()
    // catches its own exceptions. A document that is locked or can't be opened gives null.
    std::unique_ptr<PdfPageDrawer> pdfPageDrawer(const std::string& name) const override {
        try {
            return openPdfPageDrawer(name);
        } catch (...) {
            return nullptr;
        }
    }

    std::unique_ptr<PdfTableWriter> pdfTableWriter(std::string title,
                                                   std::vector<std::string> columns,
                                                   int64_t rowCount,
                                                   PdfByteSink sink) const override {
        // Guards only the making of the writer. Whatever is called on it later, including calls
        // that reach the sink, runs outside this block.
        try {
            return makeCairoPdfTableWriter(std::move(title), std::move(columns), rowCount,
                                           std::move(sink));
        } catch (...) {
            return nullptr;
        }
    }

    // As with the table writer, only construction is covered here, and the sink is handed over to
    // the canvas.
    std::unique_ptr<ContactSheetCanvas> contactSheetCanvas(double pageWidth, double pageHeight,
                                                           const ContactSheetTextStyles& styles,
                                                           PdfByteSink sink) const override {
        try {
            return makeCairoContactSheetCanvas(pageWidth, pageHeight, styles, std::move(sink));
        } catch (...) {
            return nullptr;
        }
    }
};

}  // namespace
}  // namespace kel::media

// C linkage keeps the symbol name unmangled so that a loader can look it up by name, and the
// visibility attribute exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const kel::MediaModule* kelvaneMediaModule(
    int interfaceVersion) {
    // Only an exact match is accepted, because a caller built against another interface could call
    // through a different virtual table layout. The check comes before any object is handed out.
    if (interfaceVersion != kel::MediaModule::kInterfaceVersion) return nullptr;
    // Built on the first matching call, with thread-safe initialisation, and shared by all later
    // ones. The module keeps ownership: the caller must not delete it, nor use it after unloading
    // the module.
    static const kel::media::Module module;
    return &module;
}
