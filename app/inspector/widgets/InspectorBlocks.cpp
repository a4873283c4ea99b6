/*
 * Builds the shared frame of the inspectors. The column is made once, while a body is filled off
 * to the side and then swapped in by replaceInspectorBody. Qt parents own the widgets, so deleting
 * a body takes its header and buttons with it.
 */
#include "app/inspector/widgets/InspectorBlocks.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/InspectorStyle.h"

namespace kel {

QVBoxLayout* makeInspectorColumn(QWidget* inspector) {
    auto* column = new QVBoxLayout(inspector);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    return column;
}

QWidget* makeInspectorBody(QWidget* inspector, const QString& name, QVBoxLayout*& parts) {
    auto* body = new QWidget(inspector);
    body->setObjectName(name);
    parts = new QVBoxLayout(body);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(14);
    return body;
}

void replaceInspectorBody(QVBoxLayout* column, QWidget*& current, QWidget* next) {
    if (current) {
        // replaceWidget returns the old layout item, which the caller must delete; that does not
        // delete the widget. The new body takes the same position, so the stretch added with the
        // first one stays below it.
        delete column->replaceWidget(current, next);
        current->hide();
        // Detaching takes the old body out of the inspector at once, though it lives until control
        // returns to the event loop.
        current->setParent(nullptr);
        current->deleteLater();
    } else {
        column->addWidget(next);
        column->addStretch(1);
    }
    current = next;
}

InspectorHeader makeInspectorHeader(const QString& name, int nameLines, QWidget* icon,
                                    QWidget* parent) {
    InspectorHeader header;
    header.widget = new QWidget(parent);
    header.widget->setObjectName("header");
    auto* row = new QHBoxLayout(header.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (icon) {
        icon->setParent(header.widget);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    header.lines = new QVBoxLayout();
    header.lines->setSpacing(2);
    header.name = new ClampedLabel(nameLines, header.widget);
    header.name->setObjectName("name");
    applyInspectorFont(header.name, InspectorFont::headline);
    header.name->setFullText(name);
    header.lines->addWidget(header.name);
    row->addLayout(header.lines, 1);
    return header;
}

QWidget* makeInspectorButtons(const std::vector<InspectorButton>& buttons, QWidget* parent) {
    auto* actions = new QWidget(parent);
    actions->setObjectName("actions");
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const InspectorButton& spec : buttons) {
        auto* button = new QPushButton(spec.title, actions);
        button->setObjectName(spec.name);
        if (!spec.toolTip.isEmpty()) button->setToolTip(spec.toolTip);
        // The connection keeps its own copy of the callback, so the list of buttons may be a
        // temporary. With the row as context, the connection ends when the row is deleted.
        QObject::connect(button, &QPushButton::clicked, actions, spec.clicked);
        row->addWidget(button);
    }
    row->addStretch(1);
    return actions;
}

}  // namespace kel
