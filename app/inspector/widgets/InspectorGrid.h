// A grid of titled values as the inspectors show them: the titles in the
// secondary colour with their column aligned to the trailing edge, then
// the values (at most `maximumLines` lines each, selectable when asked),
// 10 px between the columns, aligned on the first line of each row.
// `alignInspectorGrids` gives every grid under one inspector body one title
// column, as wide as the widest title of them all (at most about 16
// characters; a longer title wraps within it), so the values of all its
// groups start at one edge.
//
// Threading: main thread.
#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace kel {

struct InspectorGridRow {
    QString title;
    QString value;
};

QWidget* inspectorGrid(const std::vector<InspectorGridRow>& rows, int rowSpacing, int maximumLines,
                       bool selectable, QWidget* parent);

// The grids under `body` with one title column; returns its width.
int alignInspectorGrids(QWidget* body);

}  // namespace kel
