// Where the gallery's items go: a grid of equal cells that fills the width
// of the view. As many columns as cells of at least `thumbnailSide` fit
// between the insets; the cells widen to share what is left over. Each cell
// is a square picture area with a caption strip of `captionHeight` below.
//
// Pure arithmetic over a few numbers (lengths in device-independent
// pixels): no per-item storage, and a query for a rectangle costs in
// proportion to the items it returns. The view calls `prepare` whenever
// its width or item count changes and asks the rest afterwards.
//
// Threading: main thread (no lock; a plain value).
#pragma once

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace kel {

// Half-open range of item positions.
struct GalleryItemRange {
    int64_t first = 0;
    int64_t last = 0;  // one past the final item

    bool empty() const { return first >= last; }
    int64_t size() const { return last - first; }
    bool operator==(const GalleryItemRange&) const = default;
};

class GalleryLayout {
  public:
    static constexpr double kDefaultSide = 160;
    static constexpr double kMinimumSide = 80;
    static constexpr double kMaximumSide = 400;
    static constexpr double kDefaultCaptionHeight = 34;
    static constexpr double kSpacing = 10;
    static constexpr double kInset = 14;

    // The side comes from the "GalleryThumbnailSize" preference, which any
    // editor can change: it is held within 80...400, and a value that is not
    // a finite number is the default 160 (a side of 0 or less would divide
    // by zero or give a nonsense grid).
    static double clampedSide(double side);

    double thumbnailSide() const { return thumbnailSide_; }
    void setThumbnailSide(double side) { thumbnailSide_ = clampedSide(side); }
    double captionHeight() const { return captionHeight_; }
    void setCaptionHeight(double height) { captionHeight_ = height; }

    // Recomputes columns and cell size for the visible width and count.
    void prepare(double width, int64_t count);

    int64_t columns() const { return columns_; }
    QSizeF cellSize() const { return cellSize_; }
    int64_t count() const { return count_; }
    double width() const { return width_; }

    // (width, rows × cell height + insets + gaps between rows).
    QSizeF contentSize() const;
    // The frame of item `i`; nothing when i is outside 0..<count.
    std::optional<QRectF> itemFrame(int64_t i) const;
    // The items whose rows `rect` touches. Row numbers are truncated toward
    // zero; a rectangle with a coordinate that is not finite touches nothing.
    GalleryItemRange itemRange(const QRectF& rect) const;
    // Only a change of width needs a new preparation; a vertical scroll or
    // a change of height does not.
    bool invalidatesFor(double newWidth) const { return newWidth != width_; }

  private:
    double thumbnailSide_ = kDefaultSide;
    double captionHeight_ = kDefaultCaptionHeight;
    int64_t columns_ = 1;
    QSizeF cellSize_{kDefaultSide, kDefaultSide + kDefaultCaptionHeight};
    int64_t count_ = 0;
    double width_ = 0;
};

}  // namespace kel
