// The three editors of one rule, side by side: the field chooser (170 px:
// "File Type", "Extension", "Duplicates", then each column group's columns
// under a disabled title), the operator chooser (the field's operators,
// titled for its value kind) and the value editor the operator needs (text
// fields with their placeholders and widths, "and" between range fields,
// the "Aa" toggle, date-only fields, the amount and unit of "in the last",
// the kinds menu). Each change writes a whole new rule to the controller;
// no editor clears a part of the value it does not show.
//
// sync() sets the controls from the rule without sending anything back and
// rebuilds the value controls only when their shape changes, so a text
// field keeps focus and cursor while the user types.
//
// Threading: main thread.
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <string>

#include "app/filters/RuleBuilderController.h"

namespace kel {

class RuleEditors : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kFieldWidth = 170;
    // A text field's narrowest width, where nesting leaves little room.
    static constexpr int kValueFieldMinimumWidth = 90;
    static constexpr int kAmountWidth = 56;
    static constexpr const char* kKindsHelp = "Matches any of the checked types";
    static constexpr const char* kFieldHelp =
        "What to test: a column, the file type, the extension or duplicates";
    // The kinds menu's order.
    static const std::array<FileKind, 8>& menuKinds();
    // The kinds menu's label: the checked kinds' names in menu order, or
    // "Choose…".
    static std::string kindsLabel(const std::set<FileKind>& kinds);
    static std::string placeholder(RuleField::ValueKind kind, RuleOperator op);
    // The ideal width of a value field.
    static int valueFieldWidth(RuleField::ValueKind kind);

    RuleEditors(RuleBuilderController& controller, QWidget* parent = nullptr);
    void sync(const FilterRule& rule);

    QComboBox* fieldChooser() const { return field_; }
    QComboBox* operatorChooser() const { return operator_; }
    // The value controls, in order (tests and grabs).
    QList<QWidget*> valueControls() const;

  private:
    enum class Shape : uint8_t { none, text, range, date, dateRange, amount, kinds };
    static Shape shapeFor(const FilterRule& rule);
    void fillOperators();
    void rebuildValue();
    void syncValue();
    void write(FilterRule rule);
    QLineEdit* makeTextField(bool upper);
    QDateEdit* makeDateField(bool upper);

    RuleBuilderController& controller_;
    FilterRule rule_;
    QComboBox* field_;
    QComboBox* operator_;
    QWidget* value_;
    QHBoxLayout* valueRow_;
    // The value controls of the current shape (null when not shown).
    QLineEdit* text_ = nullptr;
    QLineEdit* upperText_ = nullptr;
    QToolButton* caseToggle_ = nullptr;
    QDateEdit* date_ = nullptr;
    QDateEdit* upperDate_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QComboBox* unit_ = nullptr;
    QToolButton* kinds_ = nullptr;
    std::optional<Shape> shape_;
    std::optional<RuleField::ValueKind> valueKind_;
    std::optional<RuleField> operatorsOf_;
};

}  // namespace kel
