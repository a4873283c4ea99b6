/*
 * Edits one rule by copy and replace: a handler copies the held rule, changes one part of it and
 * passes the copy to write(), which stores it and hands it to the controller. Display runs the
 * other way, through sync(): it takes a rule, refills the operator list when the field changed,
 * rebuilds the value controls when their shape or value kind changed, then fills them in. Handlers
 * leave the other controls alone; those catch up at the next sync(). Both directions share the
 * held rule, so sync() must store it before anything else reads it.
 */
#include "app/filters/widgets/RuleEditors.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "app/values/KindTitles.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "model/rules/RuleSummary.h"

namespace kel {

namespace {

// A value field that asks for its ideal width but gives way, down to its
// minimum, where nesting leaves a row less room.
class RuleValueField : public QLineEdit {
  public:
    RuleValueField(int idealWidth, QWidget* parent) : QLineEdit(parent), ideal_(idealWidth) {}
    QSize sizeHint() const override { return {ideal_, QLineEdit::sizeHint().height()}; }

  private:
    int ideal_;
};

// Combo box codes for the choices that are not columns. Columns use their index, which starts at
// 0, so negative codes cannot collide with one.
constexpr int kFieldFileType = -1, kFieldExtension = -2, kFieldDuplicates = -3;

// The inverse of fieldOfCode(). The code is stored as item data, so sync() can find a field's
// entry with findData() without knowing how many titles stand above it.
int fieldCode(const RuleField& field) {
    switch (field.kind()) {
        case RuleField::Case::fileType:
            return kFieldFileType;
        case RuleField::Case::fileExtension:
            return kFieldExtension;
        case RuleField::Case::duplicates:
            return kFieldDuplicates;
        case RuleField::Case::column:
            return int(index(*field.columnID()));
    }
    return kFieldFileType;
}

// Any code other than the three negative ones is used directly as a position in allColumns(),
// without a range check. This relies on index() and allColumns() agreeing on the order: code 0
// must give back the column whose index is 0.
RuleField fieldOfCode(int code) {
    if (code == kFieldFileType) return RuleField::fileType();
    if (code == kFieldExtension) return RuleField::fileExtension();
    if (code == kFieldDuplicates) return RuleField::duplicates();
    return RuleField::column(ColumnRegistry::allColumns()[size_t(code)]);
}

QDateTime localTime(TimePoint t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.millisecondsSinceEpoch()));
}

// The picked day at the time of day the value had.
TimePoint onDay(QDate day, TimePoint was) {
    // Keeps the hour, since the editor shows only the day: a value of 3 May 14:30 with 10 May
    // picked becomes 10 May 14:30, in local time. The time survives to the millisecond, the
    // precision of localTime().
    const QDateTime at(day, localTime(was).time());
    return TimePoint::fromUnixSeconds(double(at.toMSecsSinceEpoch()) / 1000.0);
}

QString dateOnlyFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Some locales shorten the year to two digits, which would hide the century. "M/d/yy" becomes
    // "M/d/yyyy"; the check is needed because replacing inside "yyyy" would double it to eight
    // letters.
    if (!format.contains("yyyy")) format.replace("yy", "yyyy");
    return format;
}

}  // namespace

// Built once and shared. Both the menu and its label walk this list, so they agree on the order.
const std::array<FileKind, 8>& RuleEditors::menuKinds() {
    static const std::array<FileKind, 8> kinds{
        FileKind::image, FileKind::video,       FileKind::audio,  FileKind::text,
        FileKind::pdf,   FileKind::application, FileKind::folder, FileKind::other};
    return kinds;
}

std::string RuleEditors::kindsLabel(const std::set<FileKind>& kinds) {
    std::string out;
    // Walks the menu's list instead of the set, which would give the enum's order. A kind that is
    // in the set but not in the menu adds nothing, so a set of only such kinds also reads
    // "Choose…".
    for (FileKind k : menuKinds()) {
        if (!kinds.count(k)) continue;
        if (!out.empty()) out += ", ";
        out += kindName(k);
    }
    return out.empty() ? "Choose\u2026" : out;
}

// The operator matters only for the kinds that reach the default case; a number field says
// "Number" whatever its operator.
std::string RuleEditors::placeholder(RuleField::ValueKind kind, RuleOperator op) {
    using VK = RuleField::ValueKind;
    switch (kind) {
        case VK::number:
            return "Number";
        case VK::bytes:
            return "250 MB";
        case VK::duration:
            return "Seconds";
        case VK::fileExtension:
            return "jpg, png";
        default:
            return op == RuleOperator::matchesPattern ? "Regular expression" : "Text";
    }
}

int RuleEditors::valueFieldWidth(RuleField::ValueKind kind) {
    return kind == RuleField::ValueKind::text || kind == RuleField::ValueKind::fileExtension ? 200
                                                                                             : 110;
}

// The operator decides the shape, with one exception: "any of" and "none of" open the kinds menu
// for the file type but a plain text field for other fields, such as a list of extensions. An
// operator not named here gets a text field, so a new one that takes no value or a date must be
// added to its case.
RuleEditors::Shape RuleEditors::shapeFor(const FilterRule& rule) {
    using Op = RuleOperator;
    switch (rule.op) {
        case Op::between:
            return Shape::range;
        case Op::before:
        case Op::onOrBefore:
        case Op::after:
        case Op::onOrAfter:
        case Op::on:
            return Shape::date;
        case Op::betweenDates:
            return Shape::dateRange;
        case Op::inTheLast:
        case Op::notInTheLast:
            return Shape::amount;
        case Op::isAnyOf:
        case Op::isNoneOf:
            return rule.field.kind() == RuleField::Case::fileType ? Shape::kinds : Shape::text;
        case Op::today:
        case Op::thisWeek:
        case Op::thisMonth:
        case Op::thisYear:
        case Op::isTrue:
        case Op::isFalse:
        case Op::hasDuplicates:
        case Op::hasNoDuplicates:
        case Op::isEmpty:
        case Op::isNotEmpty:
            return Shape::none;
        default:
            return Shape::text;
    }
}

RuleEditors::RuleEditors(RuleBuilderController& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      rule_(FilterRule::make(RuleField::column(ColumnID::name), std::nullopt,
                             RuleValue(TimePoint::now()))) {
    // The rule set above only fills the member until the first sync(). The remembered shape, value
    // kind and operator field start empty, so that first call always fills the operators and
    // builds the value controls.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    field_ = new QComboBox(this);
    field_->setFixedWidth(kFieldWidth);
    field_->setToolTip(kFieldHelp);
    field_->setAccessibleName("Field");
    field_->setMaxVisibleItems(24);
    field_->addItem("File Type", kFieldFileType);
    field_->addItem("Extension", kFieldExtension);
    field_->addItem("Duplicates", kFieldDuplicates);
    auto* items = qobject_cast<QStandardItemModel*>(field_->model());
    // Looked up by the group's numeric value, so the order must follow the ColumnGroup enum. A new
    // group needs a title here, or the lookup runs past the eleven entries.
    static const char* const kGroupTitles[] = {"General", "Document",  "Audio",    "Image",
                                               "Video",   "Structure", "Analysis", "Checksums",
                                               "EXIF",    "GPS",       "IPTC"};
    for (ColumnGroup group : ColumnRegistry::allGroups()) {
        field_->addItem(kGroupTitles[size_t(group)]);
        if (items) {
            // The title was just appended, so it is the last item. Disabling it keeps the user
            // from choosing it with the mouse or the keyboard.
            QStandardItem* title = items->item(field_->count() - 1);
            title->setEnabled(false);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
        }
        for (const ColumnDescriptor& d : ColumnRegistry::all())
            if (d.group == group)
                field_->addItem(QString::fromStdString(controller_.columnTitle(d.id)),
                                int(index(d.id)));
    }
    row->addWidget(field_);

    operator_ = new QComboBox(this);
    operator_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    operator_->setAccessibleName("Operator");
    row->addWidget(operator_);

    value_ = new QWidget(this);
    valueRow_ = new QHBoxLayout(value_);
    valueRow_->setContentsMargins(0, 0, 0, 0);
    valueRow_->setSpacing(6);
    row->addWidget(value_);

    // activated fires only for a choice made by the user, not for setCurrentIndex(), so showing a
    // rule does not write it back.
    connect(field_, &QComboBox::activated, this, [this](int i) {
        const QVariant code = field_->itemData(i);
        // Group titles carry no data. Without this check toInt() would turn the missing code into
        // 0, which is a column's code.
        if (!code.isValid()) return;
        FilterRule next = rule_;
        next.changeField(fieldOfCode(code.toInt()));
        write(next);
    });
    // Only the operator changes here, so what was typed for the old one stays in the rule. The
    // value controls still have the old shape until sync() runs with the new rule.
    connect(operator_, &QComboBox::activated, this, [this](int i) {
        FilterRule next = rule_;
        next.op = static_cast<RuleOperator>(operator_->itemData(i).toInt());
        write(next);
    });
}

// Includes the "and" labels, since they are widgets in the row too. The result is a separate list,
// which lets rebuildValue() take widgets out of the layout while it loops.
QList<QWidget*> RuleEditors::valueControls() const {
    QList<QWidget*> out;
    for (int i = 0; i < valueRow_->count(); ++i)
        if (QWidget* w = valueRow_->itemAt(i)->widget()) out << w;
    return out;
}

void RuleEditors::write(FilterRule rule) {
    // Stops edits that change nothing, such as choosing the current operator again, from reaching
    // the controller.
    if (rule == rule_) return;
    // Stored before the call, so that a sync() run from inside replaceRule() finds the new rule
    // here, and the next handler builds on this edit instead of undoing it.
    rule_ = rule;
    controller_.replaceRule(rule);
}

void RuleEditors::sync(const FilterRule& rule) {
    // Must come first: fillOperators(), rebuildValue() and syncValue() read the member, not the
    // argument.
    rule_ = rule;
    {
        const QSignalBlocker block(field_);
        field_->setCurrentIndex(field_->findData(fieldCode(rule.field)));
    }
    // The list has to be right before the current operator is looked up in it; in an old list
    // findData() could return -1 and leave the chooser blank.
    if (operatorsOf_ != rule.field) fillOperators();
    {
        const QSignalBlocker block(operator_);
        operator_->setCurrentIndex(operator_->findData(int(rule.op)));
    }
    const Shape shape = shapeFor(rule);
    const RuleField::ValueKind kind = rule.field.valueKind();
    // The shape alone is not enough. Going from a text column to a byte column can keep
    // Shape::text, yet the field's width drops from 200 to 110 and the "Aa" toggle has to go.
    if (shape_ != shape || valueKind_ != kind) {
        shape_ = shape;
        valueKind_ = kind;
        rebuildValue();
    }
    syncValue();
}

void RuleEditors::fillOperators() {
    // Remembers which field the list belongs to, so typing in the value does not rebuild the
    // operators at each sync().
    operatorsOf_ = rule_.field;
    const QSignalBlocker block(operator_);
    operator_->clear();
    const RuleField::ValueKind kind = rule_.field.valueKind();
    // The title depends on the value kind as well as the operator, so a list made for one field
    // cannot simply be kept for another. Adding to an empty combo box selects its first item;
    // sync() sets the right one afterwards.
    for (RuleOperator op : rule_.field.operators())
        operator_->addItem(
            QString::fromUtf8(title(op, kind).data(), qsizetype(title(op, kind).size())), int(op));
}

QLineEdit* RuleEditors::makeTextField(bool upper) {
    const int ideal = valueFieldWidth(rule_.field.valueKind());
    auto* field = new RuleValueField(ideal, value_);
    field->setAccessibleName("Value");
    field->setMinimumWidth(kValueFieldMinimumWidth);
    // With the minimum above, a text value ranges from 90 to 200 px and a number from 90 to 110
    // px, preferring the upper end.
    field->setMaximumWidth(ideal);
    // textEdited comes only from the user's typing, not from setText(), so syncValue() can fill
    // the field without a signal blocker. The text goes into the rule as typed; nothing is parsed
    // here.
    connect(field, &QLineEdit::textEdited, this, [this, upper](const QString& text) {
        FilterRule next = rule_;
        (upper ? next.value.upperText : next.value.text) = text.toStdString();
        write(next);
    });
    return field;
}

QDateEdit* RuleEditors::makeDateField(bool upper) {
    auto* field = new QDateEdit(value_);
    field->setAccessibleName("Date");
    field->setDisplayFormat(dateOnlyFormat());
    field->setCalendarPopup(false);
    // dateChanged also fires for setDate(), which is why syncValue() blocks it. Without that,
    // showing a rule would count as an edit.
    connect(field, &QDateEdit::dateChanged, this, [this, upper](QDate day) {
        FilterRule next = rule_;
        TimePoint& target = upper ? next.value.upperDate : next.value.date;
        target = onDay(day, target);
        write(next);
    });
    return field;
}

// Leaves the new controls without their values: dates show Qt's default and units have no text
// until syncValue() runs. The shape must be set before the call, since it is dereferenced below.
void RuleEditors::rebuildValue() {
    for (QWidget* w : valueControls()) {
        valueRow_->removeWidget(w);
        w->hide();  // gone from the row now, deleted once its events are done
        w->deleteLater();
    }
    // Cleared because the old widgets are about to be deleted, and because syncValue() takes a
    // null pointer to mean that the current shape lacks that control.
    text_ = upperText_ = amount_ = nullptr;
    caseToggle_ = kinds_ = nullptr;
    date_ = upperDate_ = nullptr;
    unit_ = nullptr;
    auto andLabel = [this] { return new QLabel("and", value_); };
    switch (*shape_) {
        case Shape::none:
            break;
        case Shape::text:
            text_ = makeTextField(false);
            valueRow_->addWidget(text_);
            // Extensions and numbers share this shape but get no case toggle.
            if (rule_.field.valueKind() == RuleField::ValueKind::text) {
                caseToggle_ = new QToolButton(value_);
                caseToggle_->setText("Aa");
                caseToggle_->setCheckable(true);
                caseToggle_->setToolTip("Match upper and lower case exactly");
                caseToggle_->setAccessibleName("Match case");
                connect(caseToggle_, &QToolButton::toggled, this, [this](bool on) {
                    FilterRule next = rule_;
                    next.value.caseSensitive = on;
                    write(next);
                });
                valueRow_->addWidget(caseToggle_);
            }
            break;
        case Shape::range:
            text_ = makeTextField(false);
            upperText_ = makeTextField(true);
            valueRow_->addWidget(text_);
            valueRow_->addWidget(andLabel());
            valueRow_->addWidget(upperText_);
            break;
        case Shape::date:
            date_ = makeDateField(false);
            valueRow_->addWidget(date_);
            break;
        case Shape::dateRange:
            date_ = makeDateField(false);
            upperDate_ = makeDateField(true);
            valueRow_->addWidget(date_);
            valueRow_->addWidget(andLabel());
            valueRow_->addWidget(upperDate_);
            break;
        case Shape::amount:
            amount_ = new QLineEdit(value_);
            amount_->setAccessibleName("Amount");
            amount_->setAlignment(Qt::AlignRight);
            amount_->setFixedWidth(kAmountWidth);
            connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) {
                bool ok = false;
                // Read in the user's locale, the same one syncValue() uses to write the number, so
                // what is shown can be read back: "12" gives 12, while "12x" fails.
                const qlonglong amount = QLocale().toLongLong(text.trimmed(), &ok);
                if (!ok) return;  // unparsable text leaves the amount
                FilterRule next = rule_;
                next.value.amount = amount;
                write(next);
            });
            unit_ = new QComboBox(value_);
            unit_->setAccessibleName("Unit");
            unit_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // The text is left empty because the word depends on the amount; syncValue() fills it
            // in. The unit itself travels as item data.
            for (RelativeDate::Unit u : RelativeDate::allUnits) unit_->addItem(QString(), int(u));
            connect(unit_, &QComboBox::activated, this, [this](int i) {
                FilterRule next = rule_;
                next.value.unit = static_cast<RelativeDate::Unit>(unit_->itemData(i).toInt());
                write(next);
            });
            valueRow_->addWidget(amount_);
            valueRow_->addWidget(unit_);
            break;
        case Shape::kinds: {
            kinds_ = new QToolButton(value_);
            kinds_->setPopupMode(QToolButton::InstantPopup);
            giveMenuArrowRoom(kinds_);
            kinds_->setToolTip(kKindsHelp);
            // Owned by the button, since setMenu() does not take ownership; it is deleted together
            // with the button at the next rebuild.
            auto* menu = new QMenu(kinds_);
            for (FileKind k : menuKinds()) {
                QAction* item = menu->addAction(QString::fromStdString(kindName(k)));
                item->setCheckable(true);
                item->setData(int(k));
                connect(item, &QAction::toggled, this, [this, k](bool on) {
                    // Copies the rule as it is at the click, not as it was when the menu was
                    // built, so checking two kinds in a row keeps both.
                    FilterRule next = rule_;
                    if (on)
                        next.value.fileTypes.insert(k);
                    else
                        next.value.fileTypes.erase(k);
                    write(next);
                });
            }
            kinds_->setMenu(menu);
            valueRow_->addWidget(kinds_);
            break;
        }
    }
}

void RuleEditors::syncValue() {
    const RuleValue& v = rule_.value;
    auto setText = [](QLineEdit* field, const std::string& text) {
        const QString q = QString::fromStdString(text);
        // setText() moves the cursor to the end, so it is skipped when the text already matches.
        // Otherwise typing in the middle of a word would throw the cursor out at each key.
        if (field->text() != q) field->setText(q);
    };
    const QString hint = QString::fromStdString(placeholder(rule_.field.valueKind(), rule_.op));
    if (text_) {
        setText(text_, v.text);
        text_->setPlaceholderText(hint);
    }
    if (upperText_) {
        setText(upperText_, v.upperText);
        upperText_->setPlaceholderText(hint);
    }
    if (caseToggle_) {
        const QSignalBlocker block(caseToggle_);
        caseToggle_->setChecked(v.caseSensitive);
    }
    if (date_) {
        const QSignalBlocker block(date_);
        date_->setDate(localTime(v.date).date());
    }
    if (upperDate_) {
        const QSignalBlocker block(upperDate_);
        upperDate_->setDate(localTime(v.upperDate).date());
    }
    if (amount_) {
        bool ok = false;
        const qlonglong shown = QLocale().toLongLong(amount_->text().trimmed(), &ok);
        // Compares numbers, not text: "07" with an amount of 7 is left as typed. Text that cannot
        // be read, such as an emptied field, is replaced by the rule's amount only at a sync()
        // that finds the field without focus.
        if (!ok || shown != v.amount) {
            // The user's unparsable text stays while it is being typed.
            if (ok || !amount_->hasFocus())
                amount_->setText(QLocale().toString(qlonglong(v.amount)));
        }
    }
    if (unit_) {
        const QSignalBlocker block(unit_);
        for (int i = 0; i < unit_->count(); ++i) {
            const auto u = static_cast<RelativeDate::Unit>(unit_->itemData(i).toInt());
            // Renamed at each sync() because the word follows the amount: 1 passes false, while 0,
            // 2 and 30 pass true.
            const std::string_view word = noun(u, v.amount != 1);
            unit_->setItemText(i, QString::fromUtf8(word.data(), qsizetype(word.size())));
        }
        unit_->setCurrentIndex(unit_->findData(int(v.unit)));
    }
    if (kinds_) {
        kinds_->setText(QString::fromStdString(kindsLabel(v.fileTypes)));
        for (QAction* item : kinds_->menu()->actions()) {
            // setChecked() raises toggled, whose handler would write a rule with only part of the
            // new set while this loop is still running.
            const QSignalBlocker block(item);
            item->setChecked(v.fileTypes.count(static_cast<FileKind>(item->data().toInt())) > 0);
        }
    }
}

}  // namespace kel
