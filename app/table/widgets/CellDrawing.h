// What every cell painter shares: the row's background and selection drawn
// by the style, the colours of text on a selected or plain row, the
// placeholder of a row whose page is not read yet, a row's file icon (kept
// visible on the selection), and a cache of elided texts per width, so
// painting measures each text once.
//
// Threading: main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QString>
#include <QStyleOptionViewItem>

#include <optional>

namespace kel {

// The style's background, selection and focus for the cell, without its
// text or icon. `option` is initialised from the index already.
void drawCellBackground(QPainter* painter, const QStyleOptionViewItem& option);

// The table keeps 6 points between neighbouring cells and none between rows:
// the content of a cell lays out in its section's rect less 3 points on the
// left and right. Backgrounds and selection still fill the whole section.
QRectF cellFrame(const QRect& section);

// The colour group of the cell: active while its window is.
QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& option);
bool isSelected(const QStyleOptionViewItem& option);
// Highlighted text on a selected row, else the text colour.
QColor textColor(const QStyleOptionViewItem& option);
// Highlighted text on a selected row, else the placeholder-text colour.
QColor secondaryColor(const QStyleOptionViewItem& option);

// A file icon in `rect` as a row shows it: in its own colours; on a
// selected row also ringed with a 1-point outline of its shape in the
// highlighted text's colour, so a blue folder or a grey page stays visible
// on the selection's accent, light or dark. The outlined pictures are kept
// per icon, size, ratio and colour (emptied in bulk past a few hundred).
void drawRowIcon(QPainter* painter, const QIcon& icon, const QRect& rect,
                 const QStyleOptionViewItem& option);

// A short rounded bar in the placeholder colour, left in `rect`.
void drawPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& rect);

// The text as a cell shows it, on one line: each line break (line feed,
// carriage return, vertical tab, form feed, U+0085, U+2028, U+2029) reads
// as a space. One character for one, so positions in the text stay (a
// path cell splits its elided text at the name's start).
QString oneLine(QString text);

// Elided texts of one font, by text, width and mode, measured and elided on
// one line (oneLine). Remade when the font changes; emptied in bulk past a
// few thousand entries.
class ElidedTexts {
  public:
    const QFontMetricsF& metrics(const QFont& font);
    QString elided(const QFont& font, const QString& text, Qt::TextElideMode mode, qreal width);
    qreal width(const QFont& font, const QString& text);

  private:
    struct Key {
        QString text;
        int width;
        int mode;
        bool operator==(const Key& o) const {
            return width == o.width && mode == o.mode && text == o.text;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.text, key.width, key.mode);
    }
    void use(const QFont& font);

    QFont font_;
    std::optional<QFontMetricsF> metrics_;
    QHash<Key, QString> elided_;
    QHash<QString, qreal> widths_;
};

}  // namespace kel
