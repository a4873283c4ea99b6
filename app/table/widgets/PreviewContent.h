// What a preview of one file shows, made on a pool thread: a picture
// (images through Qt's image readers with their EXIF orientation, fitted
// into the requested pixels; PDF first pages, video frames and audio cover
// art through the thumbnail provider), the first 64 KiB of a text file as
// lossy UTF-8, or, for anything else, the file's name for its type icon.
//
// Contents are read only from regular files, opened without blocking
// (RegularFile): a FIFO, a device, a folder or a file gone since the scan
// gives the icon at once, never a hang.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "model/FilePath.h"

namespace kel {

class ThumbnailProvider;

struct PreviewContent {
    enum class Kind { icon, image, text };

    Kind kind = Kind::icon;
    QImage image;
    QString text;
    QString name;  // the file's name, lossy
    // The name's extension, lower-cased, for the type icon.
    QString extension;
    bool isFolder = false;
    // A PDF's number of pages; 0 for anything else.
    int64_t pageCount = 0;

    static constexpr qint64 kTextBytes = 64 * 1024;
};

// `pixels` is the area the picture must fit (the widget's size × its
// device pixel ratio).
PreviewContent loadPreviewContent(const FilePath& path, QSize pixels,
                                  ThumbnailProvider& thumbnails);

}  // namespace kel
