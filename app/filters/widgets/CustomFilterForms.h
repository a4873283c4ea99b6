// The two small forms the filter bar opens under its Size and Modified
// menus, as popups that close when the user clicks elsewhere:
// - CustomSizeForm: "Larger than" with a text field ("For example 250 MB",
//   180 px); "Apply" and Return apply only while the text reads as a byte
//   count. It opens showing the size in force, or empty.
// - CustomDateForm: "Modified before" with a date-only field that starts a
//   year back, and "Apply".
//
// Threading: main thread.
#pragma once

#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <optional>

#include "model/TimePoint.h"

namespace kel {

class CustomSizeForm : public QFrame {
    Q_OBJECT

  public:
    CustomSizeForm(std::optional<int64_t> initial, std::function<void(int64_t)> apply,
                   QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* applyButton() const { return apply_; }
    // Applies the text when it reads as a byte count; otherwise nothing.
    void submit();

  private:
    std::function<void(int64_t)> onApply_;
    QLineEdit* field_;
    QPushButton* apply_;
};

class CustomDateForm : public QFrame {
    Q_OBJECT

  public:
    // `start` is the instant the field starts at (its day shows).
    CustomDateForm(TimePoint start, std::function<void(TimePoint)> apply,
                   QWidget* parent = nullptr);

    QDateEdit* field() const { return field_; }
    QPushButton* applyButton() const { return apply_; }
    // The picked day at the starting instant's time of day.
    TimePoint pickedDate() const;
    void submit();

  private:
    std::function<void(TimePoint)> onApply_;
    TimePoint start_;
    QDateEdit* field_;
    QPushButton* apply_;
};

// Shows `form` as a popup under `anchor`, inside the screen.
void showUnder(QWidget* form, QWidget* anchor);

}  // namespace kel
