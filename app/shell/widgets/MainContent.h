// The main window's content for a model: the one place that decides what
// the main window hosts. It is the window's content view with the prompts
// and the desktop it acts through, which live as long as the content.
// Views of the screens above the window come in through `views`; an empty
// factory leaves its item out.
#pragma once

#include <QWidget>

#include "app/window/widgets/WindowViews.h"

namespace kel {

class AppModel;
class ContentView;
class DialogPrompts;

QWidget* makeMainContent(AppModel& model, WindowViews views = {});

// The content view and the prompts inside content made above (tests).
ContentView* contentViewOf(QWidget* content);
DialogPrompts* promptsOf(QWidget* content);

}  // namespace kel
