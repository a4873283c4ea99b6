/*
 * Loads what a preview shows for one file, going by the type its name suggests.
 * loadPreviewContent() opens the file first, then tries pictures, then text, then the thumbnail
 * provider for PDF, video and audio. The content starts as an icon and changes kind only once a
 * picture was decoded or the text branch was taken, so the other outcomes fall back to the icon.
 */
#include "app/table/widgets/PreviewContent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include <string>
#include <variant>

#include "metadata/PdfInfo.h"
#include "metadata/RegularFile.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

namespace {

QString previewText(const RegularFile& file) {
    std::string bytes(size_t(PreviewContent::kTextBytes), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        // pread takes its own offset, so the descriptor's position stays where it was, and a short
        // read just continues from `filled`. End of file or an error ends the loop and keeps the
        // bytes read so far.
        const ssize_t got =
            ::pread(file.fd(), bytes.data() + filled, bytes.size() - filled, off_t(filled));
        if (got <= 0) break;
        filled += size_t(got);
    }
    bytes.resize(filled);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QImage previewImage(const RegularFile& file, QSize pixels) {
    QFile device;
    // The descriptor still belongs to `file`; without DontCloseHandle the QFile would close it on
    // return.
    if (!device.open(file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid() && pixels.isValid()) {
        // The box as the stored picture lies, before its orientation turns it.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // A photo stored as 4000 × 3000 and shown turned, for a box of 640 × 480, is fitted into
        // 480 × 640: it is read at 480 × 360 and comes out as 360 × 480.
        const QSize box = turned ? pixels.transposed() : pixels;
        // Only larger pictures are scaled; a smaller one keeps its own size.
        if (original.width() > box.width() || original.height() > box.height())
            reader.setScaledSize(original.scaled(box, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

PreviewContent loadPreviewContent(const FilePath& path, QSize pixels,
                                  ThumbnailProvider& thumbnails) {
    PreviewContent content;
    content.name = QString::fromStdString(path.name());
    content.extension = QString::fromStdString(std::string(path.extension())).toLower();
    auto opened = RegularFile::open(path);
    if (auto* failure = std::get_if<RegularFile::Failure>(&opened)) {
        // A folder is told apart by its error number; other failures leave only the name and
        // extension for the icon.
        content.isFolder = failure->errorNumber == kFolderError;
        return content;
    }
    const RegularFile& file = std::get<RegularFile>(opened);
    static const QMimeDatabase mimeTypes;
    // The type comes from the extension alone, without reading the file's content.
    const QMimeType type = mimeTypes.mimeTypeForFile(content.name, QMimeDatabase::MatchExtension);
    const QString mime = type.name();
    if (mime.startsWith("image/")) {
        content.image = previewImage(file, pixels);
        if (!content.image.isNull()) content.kind = PreviewContent::Kind::image;
        return content;
    }
    // Inheritance also takes in types derived from plain text, such as source code.
    if (type.inherits("text/plain")) {
        content.text = previewText(file);
        content.kind = PreviewContent::Kind::text;
        return content;
    }
    // The page count is kept even when no thumbnail can be made below.
    if (mime == "application/pdf") content.pageCount = pdfPageCount(path).value_or(0);
    if (mime == "application/pdf" || mime.startsWith("video/") || mime.startsWith("audio/")) {
        // `pixels` already includes the device pixel ratio, so a larger scale would count it
        // twice.
        const qreal scale = 1;
        ThumbnailBytes bytes = thumbnails.thumbnail(path, pixels.width(), pixels.height(), scale,
                                                    ThumbnailFormat::png());
        if (bytes) {
            content.image =
                QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()));
            if (!content.image.isNull()) content.kind = PreviewContent::Kind::image;
        }
    }
    return content;
}

}  // namespace kel
