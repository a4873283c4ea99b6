// The seam through which the column header menu asks the user: an alert
// with a message, an informative text, up to three buttons and an optional
// name field, answered later through a completion. The widgets show it as a
// window-modal dialog; tests answer from a script without any event loop.
//
// Threading: main thread; the completion runs there, at most once, and may
// run before ask() returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kel {

struct ColumnAlert {
    struct NameField {
        std::string text;
        std::string placeholder;
        // The field's size in pixels; 0 takes the prompts' own.
        int width = 0;
        int height = 0;
        bool operator==(const NameField&) const = default;
    };

    std::string message;
    std::string informativeText;
    // First, second, third.
    std::vector<std::string> buttons;
    std::optional<NameField> field;
    // Shown with the warning look (the first button stays the default).
    bool warning = false;

    bool operator==(const ColumnAlert&) const = default;
};

struct ColumnAlertAnswer {
    // The answers of the first, second and third button.
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;
    static constexpr int kThirdButton = 1002;

    int button = kSecondButton;
    // The name field's text as the user left it.
    std::string fieldText;
};

class ColumnPrompts {
  public:
    virtual ~ColumnPrompts() = default;
    virtual void ask(const ColumnAlert& alert, std::function<void(ColumnAlertAnswer)> done) = 0;
    // The system beep.
    virtual void beep() = 0;
};

}  // namespace kel
