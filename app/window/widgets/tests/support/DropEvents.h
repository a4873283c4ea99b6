// Drags and drops as the widget tests make them: a text/uri-list of items,
// and an enter followed by a drop sent to a widget.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace kel::testing {

inline QByteArray uriList(const std::vector<std::string>& items) {
    QByteArray out;
    for (const std::string& item : items) out += QByteArray::fromStdString(item) + "\r\n";
    return out;
}

// Drags `list` over `target` and drops it there: whether the enter and the
// drop were accepted.
inline std::pair<bool, bool> dragAndDrop(QWidget* target, const QByteArray& list,
                                         bool drop = true) {
    QMimeData data;
    data.setData("text/uri-list", list);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!drop) return {enter.isAccepted(), false};
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return {enter.isAccepted(), event.isAccepted()};
}

}  // namespace kel::testing
