/*
 * Builds the default name prompt out of the general alert, so a subclass that implements ask()
 * gets it for free.
 */
#include "app/window/Prompts.h"

namespace kel {

void Prompts::askName(const NameRequest& request,
                      std::function<void(std::optional<std::string>)> done) {
    Alert alert;
    alert.message = request.title;
    alert.buttons = {request.action, "Cancel"};
    alert.field = Alert::NameField{request.initial, request.prompt};
    ask(alert, [done = std::move(done)](AlertAnswer answer) {
        // Any button but the first counts as a cancel, whatever the field holds.
        if (answer.button != AlertAnswer::kFirstButton || isBlankName(answer.fieldText))
            return done(std::nullopt);
        done(answer.fieldText);
    });
}

}  // namespace kel
