// Text laid out in a painted view: wrapped at word boundaries (anywhere
// inside a word longer than a line) within a width, on at most a number of
// lines; a text that needs more is cut with "…" where the caller says (in
// the middle for names and paths, at the end for descriptions) until it
// fits.
//
// Threading: main thread (fonts).
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace kel {

struct WrappedText {
    QStringList lines;
    int lineHeight = 0;

    int height() const { return int(lines.size()) * lineHeight; }
    // Draws the lines from `left`, `top` down, in the painter's pen.
    void draw(QPainter& painter, int left, int top, const QFont& font) const;
};

// `maxLines` 0 means as many lines as the text needs.
WrappedText wrapText(const QString& text, const QFont& font, int width, int maxLines,
                     Qt::TextElideMode elide);

}  // namespace kel
