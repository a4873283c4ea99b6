// The two lines of a gallery cell's caption as they are drawn: the name in
// the view's font at medium weight, the details one point smaller. Each
// line stands as tall as its font sets a line, fallback fonts included (a
// name with CJK in it is set partly in another font, which may stand taller
// than the view's own), and never shorter than the 16 and 14 pixels the
// desktop's font has always had. So a larger default font gives taller
// captions, and cells, instead of cutting the underscores and descenders
// off the name and running it into the details.
//
// Threading: main thread (fonts).
#pragma once

#include <QFont>

#include "app/layouts/GalleryCaption.h"

namespace kel {

struct GalleryCaptionLines {
    static constexpr int kNameMinimum = 16;
    static constexpr int kDetailMinimum = 14;

    QFont nameFont;
    QFont detailFont;
    int nameHeight = kNameMinimum;
    int detailHeight = kDetailMinimum;

    // The lines of a caption drawn in a view whose font is `base`.
    static GalleryCaptionLines forFont(const QFont& base);
    // The caption strip below the picture: the style's height at the
    // minimum lines (4, 22 or 36), grown by what the lines it shows
    // stand taller.
    double stripHeight(GalleryCaption caption) const;
};

}  // namespace kel
