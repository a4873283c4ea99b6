// The window's search field bound to what the detail column shows: with a
// comparison open it filters the changes ("Search paths"), else the open
// list's names ("Search names"); with neither it reads empty and an edit
// is dropped. Every edit goes through at once: the list schedules its own
// refresh and the comparison filters again.
//
// Threading: main thread.
#pragma once

#include <string>

#include "app/model/AppModel.h"

namespace kel {

std::string searchPrompt(const AppModel& app);
std::string searchFieldText(const AppModel& app);
void editSearchField(AppModel& app, std::string text);

}  // namespace kel
