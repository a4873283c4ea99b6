// The inspector column's content as the main window makes it
// (WindowViews::inspector): the inspector view with the prompts and the
// desktop it acts through, which live as long as the pane.
//
// Threading: main thread.
#pragma once

#include <QWidget>

namespace kel {

class AppModel;
class InspectorView;
class ListViewModel;

QWidget* makeInspectorPane(AppModel& app, ListViewModel* list, QWidget* parent);

// The view inside a pane made above (tests).
InspectorView* inspectorViewOf(QWidget* pane);

}  // namespace kel
