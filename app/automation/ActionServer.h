// The running application's side of `kelvane action`: the instance
// socket's "action" request, run on the application's model (the actions
// themselves: usecases/Actions.h).
//
// Threading: the main thread.
#pragma once

#include <functional>
#include <string>

namespace kel {

class AppModel;

// One "action" request of the instance socket, as a line:
// {"request": "action", "library": base64 of the library's path, "action":
// ActionRequest}. Answers through `reply`, once: the action's reply, or
// {"ok": false, "otherLibrary": true} when the model runs on another
// library than the request's (the tool then runs it itself).
void serveActionRequest(AppModel& model, const std::string& line,
                        std::function<void(const std::string& line)> reply);

}  // namespace kel
