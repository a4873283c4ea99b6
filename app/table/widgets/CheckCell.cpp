/*
 * Draws a check box from the model's check state and turns a left click on the box, or a key
 * press, into a setData() call. No state is kept here: painting and hit testing both go through
 * boxRect(), so the clickable area is exactly the drawn one. A mouse press is only consumed; the
 * release is what changes the value.
 */
#include "app/table/widgets/CheckCell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/FileKindColor.h"

namespace kel {

CheckCell::CheckCell(QObject* parent) : QStyledItemDelegate(parent) {}

// A cell at left 100, top 48, 40 wide and 24 high gives a box at 112, 52. In a cell smaller than
// 16 the offset turns negative and the box extends past the edges.
QRect CheckCell::boxRect(const QRect& cell) {
    return QRect(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2, 16,
                 16);
}

void CheckCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    // A row whose page is not read yet gets its background only, since an empty box would read as
    // unchecked.
    if (index.data(PlaceholderRole).toBool()) return;
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid()) return;
    QStyleOptionButton box;
    box.rect = boxRect(opt.rect);
    box.palette = opt.palette;
    // Styles outline the box from the window colour, which on a dark
    // palette is as dark as the row: outline it from the dimmed text
    // colour there so an empty box still shows.
    if (isDarkPalette(opt.palette))
        box.palette.setColor(QPalette::Window, opt.palette.color(QPalette::PlaceholderText));
    box.state = QStyle::State_Enabled;
    if (!(opt.state & QStyle::State_Enabled)) box.state &= ~QStyle::State_Enabled;
    switch (Qt::CheckState(state.toInt())) {
        case Qt::Checked:
            box.state |= QStyle::State_On;
            break;
        case Qt::PartiallyChecked:
            box.state |= QStyle::State_NoChange;
            break;
        case Qt::Unchecked:
            box.state |= QStyle::State_Off;
            break;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool CheckCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QVariant state = index.data(Qt::CheckStateRole);
    // Returning false leaves the event unhandled, so a cell without a check state or on a disabled
    // row behaves like any other cell.
    if (!state.isValid() || !(index.flags() & Qt::ItemIsEnabled)) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton ||
            !boxRect(option.rect).contains(mouse->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Swallow presses on the box so they don't change the selection twice.
        return boxRect(option.rect).contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
    } else {
        return false;
    }
    // Only a fully checked box is cleared; a partially checked one becomes checked. The model's
    // answer is returned, so a refused change counts as unhandled.
    const bool checked = Qt::CheckState(state.toInt()) == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace kel
