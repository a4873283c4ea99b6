// A picture of one copy of a duplicate set: a rounded placeholder with the
// icon of the file's type, then, once the shared thumbnail provider has
// made one, the picture fitted inside the frame's inset. At side 32 (rows)
// the frame is 32 × 32, at 88 (a set's header) 88 × 66.
//
// CopyThumbnailImages keeps the decoded pictures of one screen by path and
// side (the 600 used last), loads a missing one once (a path that gave no
// picture is not asked again) and says when one arrived; the set list's
// delegate paints from it, and CopyThumbnail is the same as a widget.
// CopyThumbnail drops a picture that arrives for a path it no longer shows.
//
// Threading: main thread; the loads run on the duplicates cache's pool.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "app/duplicates/CopyThumbnailLoads.h"
#include "app/model/AppModel.h"
#include "app/table/StampedCache.h"

namespace kel {

// Paints the thumbnail of `path` into `frame` (the rectangle the frame's
// width and height take): the placeholder, then the picture or, without
// one, the type icon of the path's extension.
void paintCopyThumbnail(QPainter& painter, const QRectF& frame, double side, const QPixmap* picture,
                        const std::string& path, const QPalette& palette);

class CopyThumbnailImages : public QObject {
    Q_OBJECT

  public:
    static constexpr size_t kTrimAbove = 600;
    static constexpr size_t kCapacity = 480;

    // `app` lends its folder access and its duplicates cache's pool; `loads`
    // defaults to the shared provider's.
    CopyThumbnailImages(AppModel& app, std::optional<CopyThumbnailLoads> loads = std::nullopt,
                        QObject* parent = nullptr);

    // The picture of `path` at `side` when it has arrived.
    const QPixmap* image(const std::string& path, double side);
    // Starts loading it unless it is here, on its way or gave none before;
    // nothing for an empty path. `root` is the list's first scan root and
    // `scale` the pixel ratio of the screen that shows it.
    void request(const std::string& path, double side, double scale,
                 const std::optional<FilePath>& root);
    bool isPending(const std::string& path, double side) const;

  signals:
    // A picture of `path` at `side` is here (not for a load that gave none).
    void loaded(const std::string& path, double side);

  private:
    static std::string key(const std::string& path, double side);

    AppModel& app_;
    CopyThumbnailLoads loads_;
    StampedCache<QPixmap> cache_;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> failed_;
};

class CopyThumbnail : public QWidget {
    Q_OBJECT

  public:
    // `root` gives the list's first scan root when a load starts. Loads at
    // the pixel ratio of the widget's screen (Thumbnails::scaleOf).
    CopyThumbnail(CopyThumbnailImages& images, double side,
                  std::function<std::optional<FilePath>()> root, QWidget* parent = nullptr);

    // A new path clears the picture and loads again; the same path keeps it.
    void setPath(const std::string& path);
    const std::string& path() const { return path_; }
    double side() const { return side_; }
    bool hasPicture() const { return picture_.has_value(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void arrived(const std::string& path, double side);

    CopyThumbnailImages& images_;
    const double side_;
    std::function<std::optional<FilePath>()> root_;
    std::string path_;
    std::optional<QPixmap> picture_;
};

}  // namespace kel
