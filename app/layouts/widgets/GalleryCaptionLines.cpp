#include "app/layouts/widgets/GalleryCaptionLines.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

// The height of one line set in `font`, taken from a laid-out line that
// holds Latin with underscores and descenders beside CJK, so the fallback
// font a CJK name is partly drawn in counts too.
int galleryCaptionLineHeight(const QFont& font, int minimum) {
    QTextLayout layout(QStringLiteral("Agjy_ \u5199\u771f\u6771\u4eac"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const int laidOut = line.isValid() ? int(std::ceil(line.height())) : 0;
    return std::max({minimum, laidOut, QFontMetrics(font).lineSpacing()});
}

}  // namespace

GalleryCaptionLines GalleryCaptionLines::forFont(const QFont& base) {
    GalleryCaptionLines lines;
    lines.nameFont = base;
    lines.nameFont.setWeight(QFont::Medium);
    lines.detailFont = base;
    if (base.pointSizeF() > 0)
        lines.detailFont.setPointSizeF(base.pointSizeF() - 1);
    else
        lines.detailFont.setPixelSize(std::max(6, base.pixelSize() - 1));
    lines.nameHeight = galleryCaptionLineHeight(lines.nameFont, kNameMinimum);
    lines.detailHeight = galleryCaptionLineHeight(lines.detailFont, kDetailMinimum);
    return lines;
}

double GalleryCaptionLines::stripHeight(GalleryCaption caption) const {
    const double grown = nameHeight - kNameMinimum;
    switch (caption) {
        case GalleryCaption::none:
            return galleryCaptionHeight(caption);
        case GalleryCaption::name:
            return galleryCaptionHeight(caption) + grown;
        case GalleryCaption::details:
            return galleryCaptionHeight(caption) + grown + (detailHeight - kDetailMinimum);
    }
    return galleryCaptionHeight(caption);
}

}  // namespace kel
