// The sheet that asks for a name: the title in the headline font, one field
// 260 px wide with its prompt as placeholder, starting with the initial
// name, then "Cancel" (Escape) and the confirming button (Return), which is
// disabled while the name is blank (isBlankName: white space and line
// breaks only). Confirming reports the name exactly as typed, untrimmed, and
// closes; Return on a blank name does nothing. Cancel, Escape or closing
// reports nothing.
//
// Threading: main thread.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "app/window/Prompts.h"

class QLineEdit;
class QPushButton;

namespace kel {

class NameSheet : public QDialog {
    Q_OBJECT

  public:
    NameSheet(QWidget* parent, const NameRequest& request,
              std::function<void(std::optional<std::string>)> done);
    ~NameSheet() override;

    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The confirming step (the button and Return).
    void submit();

  protected:
    void done(int result) override;

  private:
    QLineEdit* field_;
    QPushButton* confirm_;
    std::function<void(std::optional<std::string>)> report_;
};

}  // namespace kel
