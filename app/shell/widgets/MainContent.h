// The main window's content for a model: the one place that decides what
// the main window hosts. Until the content view exists it is a blank page
// that states the model's presented error, so a failure at launch (a
// library that can't be opened) is still seen.
#pragma once

#include <QWidget>

namespace kel {

class AppModel;

QWidget* makeMainContent(AppModel& model);

}  // namespace kel
