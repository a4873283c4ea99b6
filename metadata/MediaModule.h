// The code that needs FFmpeg, poppler, cairo/pango, exiv2, lcms2 or Qt's
// image classes (media probes, video frames, PDF information and first
// pages, the PDF table, image metadata and colour profiles, thumbnails and
// the pictures of exports) lives in one module, libkelvane-media.so, loaded
// with dlopen the first time it is needed. Loading those libraries costs
// tens of milliseconds, and most runs of the command-line tool never read a
// media file or an image or write a PDF.
//
// The interface passes only standard and Qt types and the plain records of
// MediaProbe.h, PdfInfo.h and ImageProperties.h (and QImage for the
// drawing functions only the application calls), so the module shares no
// code or state with the program that loads it. Its functions never throw; a file they cannot
// read gives nothing. Text they return is as the libraries gave it: the
// caller makes it well-formed UTF-8.
//
// The module is looked for, in order: beside the executable; in the
// install prefix's lib/kelvane/ (bin/../lib/kelvane/); and, for programs of
// a build tree (tests among them), in the folder the build put it in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/ImageProperties.h"
#include "metadata/MediaProbe.h"
#include "metadata/PdfInfo.h"
#include "model/FilePath.h"

class QImage;

namespace kel {

class PdfTableWriter;
class ContactSheetCanvas;
struct ContactSheetTextStyle;
// Receives a PDF document's bytes in order; false stops it with a write
// error.
using PdfByteSink = std::function<bool(std::string_view bytes)>;

// A PDF document opened to draw its pages one by one (printing). Used by
// one thread at a time.
class PdfPageDrawer {
  public:
    virtual ~PdfPageDrawer() = default;
    virtual int pageCount() const = 0;
    // Page `index` (from 0) drawn at `dotsPerInch` (ARGB32), as the page
    // shows (its rotation applied); a null image when it can't be drawn.
    virtual QImage page(int index, double dotsPerInch) const = 0;
};

// An encoded picture (PNG or JPEG) and its size in pixels.
struct EncodedPicture {
    std::string bytes;
    int width = 0;
    int height = 0;
};

class MediaModule {
  public:
    // Raised whenever the interface changes, so that a stale module is
    // refused instead of called wrongly.
    static constexpr int kInterfaceVersion = 5;
    static constexpr const char* kFileName = "libkelvane-media.so";
    // The function the module exports.
    static constexpr const char* kEntryPoint = "kelvaneMediaModule";

    virtual ~MediaModule() = default;

    // FFmpeg's account of the open regular file `fd` of `size` bytes; `name`
    // only helps the demuxers guess. Reads stop once `stopped` says so.
    virtual std::optional<MediaProbe> probeMedia(int fd, int64_t size, const std::string& name,
                                                 const std::function<bool()>& stopped) const = 0;
    // The first decodable video frame, scaled to fit `width` × `height`
    // pixels; a null image when there is none.
    virtual QImage videoFrame(int fd, int64_t size, const std::string& name, int width,
                              int height) const = 0;

    // A PDF document held in memory (`bytes` must outlive the call).
    virtual std::optional<PdfInfo> pdfInfo(std::string_view bytes) const = 0;
    // A PDF document that poppler opens by name, for files too large to
    // read whole.
    virtual std::optional<PdfInfo> pdfInfoOfFile(const std::string& name) const = 0;
    // The first page rendered to fit `width` × `height` pixels (ARGB32); a
    // null image when the document can't be opened or has no page.
    virtual QImage pdfFirstPage(std::string_view bytes, int width, int height) const = 0;
    // The PDF file `name` opened for drawing its pages; nothing when it
    // can't be opened or is locked.
    virtual std::unique_ptr<PdfPageDrawer> pdfPageDrawer(const std::string& name) const = 0;

    // A small picture of the open regular file `fd` of `size` bytes, fitted
    // within `width` × `height` pixels with its aspect ratio kept: an image
    // through Qt's image readers, a PDF's first page through poppler, else
    // the first video frame. PNG, or JPEG at `jpegQuality` (0...100) when
    // it is not negative; nothing when no picture can be made. Only files
    // of at most `inMemoryLimit` bytes are read whole (images and PDFs).
    virtual std::optional<std::string> thumbnail(int fd, int64_t size, const std::string& name,
                                                 int width, int height, int jpegQuality,
                                                 int64_t inMemoryLimit) const = 0;
    // An encoded picture decoded with its orientation applied, its longer
    // side brought down to `maxPixels`; then, when `boxWidth` and
    // `boxHeight` are positive, scaled to fill that box as far as its
    // aspect ratio allows (enlarged if need be). PNG with `dotsPerInch`
    // recorded when it is positive, or JPEG at `jpegQuality` when that is
    // not negative. Nothing when the bytes are not a picture Qt reads.
    virtual std::optional<EncodedPicture> resizedPicture(std::string_view encoded, int maxPixels,
                                                         int boxWidth, int boxHeight,
                                                         int dotsPerInch,
                                                         int jpegQuality) const = 0;

    // The property dictionary of the first image of an image file's bytes
    // (metadata/ImageMetadataReader.h); nothing when they are not an image
    // the reader knows or are damaged.
    virtual std::optional<PropertyDictionary> imageProperties(std::string_view bytes) const = 0;
    // The same for the open regular file `fd`, read in place through the
    // descriptor (never opened again by name, which would lose its
    // O_NOATIME); both give the same answer for the same bytes.
    virtual std::optional<PropertyDictionary> imagePropertiesOfFile(int fd) const = 0;
    // The image rewritten without its metadata blocks
    // (ImageMetadataReader::strippedImageData): nothing when the bytes are
    // not an image, empty when the format can't be rewritten.
    virtual std::optional<std::string> strippedImage(std::string_view bytes) const = 0;

    // The drawing side of PdfTableWriter (export/pdf/PdfTableWriter.h):
    // texts arrive as well-formed UTF-8 without NUL characters. Nothing
    // when no PDF surface can be made over `sink`.
    virtual std::unique_ptr<PdfTableWriter> pdfTableWriter(std::string title,
                                                           std::vector<std::string> columns,
                                                           int64_t rowCount,
                                                           PdfByteSink sink) const = 0;
    // The drawing surface of a contact sheet (export/contact/
    // ContactSheetCanvas.h) with pages of `pageWidth` × `pageHeight`
    // points and the title, name and detail styles, in that order. Nothing
    // when no PDF surface can be made over `sink`.
    virtual std::unique_ptr<ContactSheetCanvas> contactSheetCanvas(
        double pageWidth, double pageHeight, const std::array<ContactSheetTextStyle, 3>& styles,
        PdfByteSink sink) const = 0;
};

// Why the module can't be used: the first sentence names the file.
class MediaModuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The module, loaded on the first call (by one thread; the others wait).
// Throws MediaModuleError, on this and every later call, when it can't be
// loaded.
const MediaModule& mediaModule();

// The same for readers whose failure is simply "no value": nullptr when
// the module can't be loaded, after writing the error to standard error
// once for the process.
const MediaModule* mediaModuleOrReport();

// Where the module is looked for by a program at `executable`, in order.
std::vector<FilePath> mediaModuleCandidates(const FilePath& executable);

// Loads the first candidate that exists (all of them failing names the
// first). Not remembered: mediaModule() loads once with the program's own
// candidates.
const MediaModule& loadMediaModule(const std::vector<FilePath>& candidates);

}  // namespace kel

extern "C" {
// The module's entry point: its interface, or nullptr when the module
// serves another interface version.
const kel::MediaModule* kelvaneMediaModule(int interfaceVersion);
}
