// The pictures of duplicate copies: the frame a copy's thumbnail takes at
// a given side (32 in rows, 88 in a set's header), and its load through
// the shared thumbnail provider as encoded PNG bytes, decoded by the views
// (pictures are made in the media module: no Qt Gui here).
//
// A load is a pool job holding copies: the path, the list's first scan
// root and a copy of the folder access, whose scoped access it holds until
// the provider has answered. It asks for side × side points at the given
// scale, so one request per copy, size and screen density is made, and the
// provider's cache answers repeats.
//
// Threading: load() is called on the main thread; `done` runs there, only
// while its receiver lives; the render runs on the pool.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

#include "app/model/FolderAccess.h"
#include "app/model/ScopedAccess.h"
#include "model/FilePath.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

// Sizes in device-independent pixels. "Large" is a side above 60: its
// frame is 4:3 and its corners and inset wider.
struct CopyThumbnailFrame {
    double width = 0;
    double height = 0;
    double cornerRadius = 0;
    double inset = 0;     // between the frame and the picture, on every side
    double iconSide = 0;  // the type icon of the placeholder (a square)

    bool operator==(const CopyThumbnailFrame&) const = default;
};

CopyThumbnailFrame copyThumbnailFrame(double side);

struct CopyThumbnailRequest {
    FilePath path;
    std::optional<FilePath> root;  // the list's first scan root
    double side = 32;
    double scale = 2;
};

class CopyThumbnailLoads {
  public:
    // Makes the encoded picture of a file at side × side points and the
    // scale; blocks; runs on a pool thread.
    using Render = std::function<ThumbnailBytes(const FilePath& file, double side, double scale)>;
    using Done = std::function<void(ThumbnailBytes)>;

    // Without a render, the shared provider's, as PNG.
    explicit CopyThumbnailLoads(QThreadPool& pool, Render render = {},
                                ScopedAccess::Hooks access = {});

    // Starts a load; nothing for an empty path.
    void load(const CopyThumbnailRequest& request, const FolderAccess& folders, QObject* receiver,
              Done done) const;

  private:
    QThreadPool& pool_;
    Render render_;
    ScopedAccess::Hooks access_;
};

}  // namespace kel
