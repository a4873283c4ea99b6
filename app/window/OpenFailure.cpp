/*
 * Turns a failed open into an alert in two steps, a reason from the exit status and a message
 * built around it, then acts on the button chosen.
 */
#include "app/window/OpenFailure.h"

#include <cctype>

namespace kel {

std::string openFailureReason(int status, OpenedKind kind) {
    const bool folder = kind == OpenedKind::folder;
    switch (status) {
        case 0:
            return {};
        case 2:
            return folder ? "The folder no longer exists." : "The file no longer exists.";
        case 3:
            return folder ? "No application is set to open folders."
                          : "No application is set to open this kind of file.";
        case 4:
            return folder ? "The file manager couldn't open it."
                          : "The application that opens this kind of file couldn't open it.";
        default:
            return "The desktop couldn't open it.";
    }
}

Alert openFailureAlert(const FilePath& item, const std::string& reason) {
    std::string lowered = reason;
    // "No application…" reads on after the colon as "no application…"; a
    // name in capitals ("Kelvane…") never starts one of these sentences.
    if (!lowered.empty() && std::isupper(static_cast<unsigned char>(lowered.front())))
        lowered.front() = char(std::tolower(static_cast<unsigned char>(lowered.front())));
    Alert alert;
    const std::string name = item.name().empty() ? item.text() : item.name();
    // The reason brings its own full stop: "The file no longer exists." becomes ": the file no
    // longer exists." after the name. Without a reason the full stop is added here.
    alert.message =
        "Couldn't open \u201c" + name + "\u201d" + (lowered.empty() ? "." : ": " + lowered);
    alert.informativeText = item.text();
    alert.buttons = {"OK", "Copy Path"};
    alert.warning = true;
    return alert;
}

void answerOpenFailure(const AlertAnswer& answer, const FilePath& item, Desktop& desktop) {
    // Relies on the button order set in openFailureAlert, where "Copy Path" comes second.
    if (answer.button == AlertAnswer::kSecondButton) desktop.copyText(item.text());
}

}  // namespace kel
