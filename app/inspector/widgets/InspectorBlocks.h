// The blocks the inspectors of one file and of one folder are made of: the
// column they show in, the body below the column's fixed parts that is made
// again for each change, the header at the top of the body and the row of
// buttons under it.
//
// Threading: main thread.
#pragma once

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

namespace kel {

class ClampedLabel;

// The inspector's column: 14 px margins, parts 14 px apart.
QVBoxLayout* makeInspectorColumn(QWidget* inspector);

// A new body named `name` whose parts (returned in `parts`) stand 14 px
// apart, for the column of `inspector`.
QWidget* makeInspectorBody(QWidget* inspector, const QString& name, QVBoxLayout*& parts);

// Puts `next` in place of `current` in `column` (the first body is added,
// with the stretch below it), and makes it current. The old body goes
// later: the click that rebuilds may come from inside it.
void replaceInspectorBody(QVBoxLayout* column, QWidget*& current, QWidget* next);

// The head of a body, named "header": `icon` (when given) beside lines 2
// px apart, 10 px from it and centred on them; the first line is the
// item's name ("name") in the headline style on up to `nameLines` lines.
// What follows the name goes into `lines`.
struct InspectorHeader {
    QWidget* widget = nullptr;
    QVBoxLayout* lines = nullptr;
    ClampedLabel* name = nullptr;
};
InspectorHeader makeInspectorHeader(const QString& name, int nameLines, QWidget* icon,
                                    QWidget* parent);

// A button of the row under the name: its title, object name, tool tip
// (none when empty) and what a click does.
struct InspectorButton {
    QString title;
    QString name;
    QString toolTip;
    std::function<void()> clicked;
};

// The buttons in a row 8 px apart, left aligned.
QWidget* makeInspectorButtons(const std::vector<InspectorButton>& buttons, QWidget* parent);

}  // namespace kel
