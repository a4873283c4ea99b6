/*
 * Draws a tree of rules as nested rows and keeps it in step with the model. A sync() on a
 * GroupItems matches rows to items by id, reuses those that fit, builds the others and passes each
 * item on to its row; a NestedGroup holds a GroupItems of its own, so the call runs down the whole
 * tree. Clicks go the other way: buttons and match pickers only tell the controller which id to
 * act on, and the rows change when sync() is next called. Each row must therefore have been synced
 * before its buttons mean anything.
 */
#include "app/filters/widgets/RuleRows.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/filters/RuleTreeEdits.h"
#include "app/filters/widgets/FilterIcons.h"
#include "app/filters/widgets/RuleEditors.h"
#include "app/values/KindTitles.h"
#include "model/Calendar.h"
#include "model/rules/RuleSummary.h"

namespace kel {

namespace {

// The name is set for screen readers, because the button shows only an icon.
QToolButton* ruleRowButton(const char* icon, const char* help, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(filterIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(name);
    return button;
}

// The nested group's box: a faint fill and a separator-coloured outline.
class GroupBox : public QFrame {
  public:
    using QFrame::QFrame;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill is the text colour at 4% opacity, so it stays faint in both light and dark
        // palettes.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04f);
        painter.setBrush(fill);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        // The half-pixel inset puts the 1 px outline on pixel centres: a box 100 px wide is drawn
        // from 0.5 to 99.5, which keeps the line sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

}  // namespace

// ---- MatchPicker ----

MatchPicker::MatchPicker(QWidget* parent) : QComboBox(parent) {
    setAccessibleName("Match");
    setToolTip(
        "All: every rule must be true. Any: at least one. None: no rule "
        "may be true.");
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (RuleGroup::Match m : kAllRuleGroupMatches)
        addItem(QString::fromUtf8(rawValue(m).data(), qsizetype(rawValue(m).size())), int(m));
    // Listens to the user's choice only. The new item is already current when activated fires, so
    // match() returns the new value.
    connect(this, &QComboBox::activated, this, [this](int) { emit matchChosen(match()); });
}

// Reads the enum back from the item data, so the order and wording of the items can change freely.
RuleGroup::Match MatchPicker::match() const {
    return static_cast<RuleGroup::Match>(currentData().toInt());
}

void MatchPicker::setMatch(RuleGroup::Match match) {
    // Keeps index-change signals from listeners while a rule is being shown.
    const QSignalBlocker block(this);
    setCurrentIndex(findData(int(match)));
}

// ---- RowButtons ----

RowButtons::RowButtons(RuleBuilderController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    remove_ = ruleRowButton("list-remove", "Remove this rule", "Remove", this);
    addRule_ = ruleRowButton("list-add", "Add a rule below", "Add rule", this);
    addGroup_ = ruleRowButton("format-indent-more",
                              "Add a group of rules below (match all, any or none of them)",
                              "Add group", this);
    row->addWidget(remove_);
    row->addWidget(addRule_);
    row->addWidget(addGroup_);
    // A removed row goes away later (deleteLater), so the click may finish.
    connect(remove_, &QToolButton::clicked, this, [this] { controller_.removeItem(item_); });
    // These handlers read the id at the click instead of capturing it, so they act on whatever
    // item the last sync() named.
    connect(addRule_, &QToolButton::clicked, this, [this] { controller_.addRuleAfter(item_); });
    connect(addGroup_, &QToolButton::clicked, this, [this] { controller_.addGroupAfter(item_); });
}

void RowButtons::sync(const Uuid& item, bool offersGroup) {
    item_ = item;
    // Hidden where the nesting depth allows no further group; the caller decides this.
    addGroup_->setVisible(offersGroup);
}

// ---- RuleRow ----

RuleRow::RuleRow(RuleBuilderController& controller, QWidget* parent) : QWidget(parent) {
    setObjectName("ruleRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    editors_ = new RuleEditors(controller, this);
    row->addWidget(editors_);
    problem_ = new QLabel(this);
    problem_->setPixmap(filterIcon("dialog-warning").pixmap(QSize(16, 16)));
    problem_->hide();
    row->addWidget(problem_);
    // Takes up the spare width, so the buttons line up at the right edge whatever the editors
    // need.
    row->addStretch(1);
    row->addSpacing(8);
    buttons_ = new RowButtons(controller, this);
    row->addWidget(buttons_);
}

void RuleRow::sync(const FilterRule& rule, const std::optional<std::string>& problem,
                   bool offersGroup) {
    editors_->sync(rule);
    // The same message serves as tooltip and accessible name. Both are emptied when the problem is
    // gone, so the hidden icon keeps no old text.
    problem_->setVisible(problem.has_value());
    const QString message = problem ? QString::fromStdString(*problem) : QString();
    problem_->setToolTip(message);
    problem_->setAccessibleName(message);
    buttons_->sync(rule.id, offersGroup);
}

// ---- FixedRow ----

FixedRow::FixedRow(RuleBuilderController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName("fixedRow");
    setToolTip(kHelp);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto* lock = new QLabel(this);
    lock->setPixmap(filterIcon("changes-prevent").pixmap(QSize(14, 14)));
    lock->setAccessibleName(QString());
    row->addWidget(lock);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setForegroundRole(QPalette::PlaceholderText);
    // Room for two lines of wrapped text: with a line spacing of 17 px the limit is 36 px. A
    // longer summary is cut off there instead of stretching the row.
    summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(summary_, 1);
    row->addSpacing(8);
    buttons_ = new RowButtons(controller, this);
    row->addWidget(buttons_);
}

void FixedRow::sync(const FixedRuleItem& item, bool offersGroup) {
    // Fetched at each sync(), so the summary follows a change of the system's calendar settings.
    const Calendar calendar = Calendar::current();
    const std::string text = ruleSummary(
        item.filter, [this](ColumnID id) { return controller_.columnTitle(id); }, kindName,
        SummaryContext{calendar, ""});
    summary_->setText(QString::fromStdString(text));
    buttons_->sync(item.id, offersGroup);
}

// ---- NestedGroup ----

NestedGroup::NestedGroup(RuleBuilderController& controller, int64_t depth, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName("nestedGroup");
    setAccessibleName("Group of rules");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(6);
    match_ = new MatchPicker(this);
    // The group's id is read when the choice is made; sync() sets it before the picker shows a
    // group.
    connect(match_, &MatchPicker::matchChosen, this,
            [this](RuleGroup::Match m) { controller_.setMatch(group_, m); });
    header->addWidget(match_);
    header->addWidget(new QLabel("of the following are true", this));
    header->addStretch(1);
    header->addSpacing(8);
    buttons_ = new RowButtons(controller, this);
    header->addWidget(buttons_);
    column->addLayout(header);

    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(24, 0, 6, 6);
    auto* box = new GroupBox(this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    // Gets this group's own depth, not one more: the GroupItems that created this row has already
    // added 1. It starts without rows, so building a group does not recurse; the deeper rows
    // appear in sync().
    items_ = new GroupItems(controller, depth, box);
    boxColumn->addWidget(items_);
    addRule_ = new QPushButton(filterIcon("list-add"), "Add Rule", box);
    addRule_->setFlat(true);
    connect(addRule_, &QPushButton::clicked, this, [this] { controller_.appendRule(group_); });
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(8, 8, 8, 8);
    addRow->addWidget(addRule_);
    addRow->addStretch(1);
    boxColumn->addLayout(addRow);
    indent->addWidget(box);
    column->addLayout(indent);
}

void NestedGroup::sync(const RuleGroup& group, const RuleMessages& problems, bool offersGroup) {
    group_ = group.id;
    match_->setMatch(group.match);
    // offersGroup was worked out for the level this group sits in, because its buttons add
    // siblings below it. The rows inside get their own answer from items_, which is one level
    // deeper.
    buttons_->sync(group.id, offersGroup);
    items_->sync(group, problems);
    items_->setVisible(!group.items.empty());
    // An empty group has no row whose buttons could add a rule, so this button takes the place of
    // the list. One of the two is shown at a time.
    addRule_->setVisible(group.items.empty());
}

// ---- GroupItems ----

GroupItems::GroupItems(RuleBuilderController& controller, int64_t depth, QWidget* parent)
    : QWidget(parent), controller_(controller), depth_(depth) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

QWidget* GroupItems::rowFor(const Uuid& id) const {
    auto it = rows_.find(id);
    // Returns null for an id that has no row in this group; rows of nested groups are not
    // searched.
    return it == rows_.end() ? nullptr : it->second.row;
}

std::vector<QWidget*> GroupItems::rows() const {
    std::vector<QWidget*> out;
    // Follows order_, because the map is sorted by id and not by position on screen.
    for (const Uuid& id : order_) out.push_back(rows_.at(id).row);
    return out;
}

// Works in three steps: keep the rows that still fit, drop the rest, then lay everything out anew
// in the group's order. Reusing a row is what lets a text field keep its focus and cursor during
// typing, and it also lets an item move without being rebuilt.
void GroupItems::sync(const RuleGroup& group, const RuleMessages& problems) {
    const bool offersGroup = ruletree::offersAddGroup(depth_);
    // Rows of items that went away, or whose item changed its kind.
    std::map<Uuid, Entry> kept;
    for (const RuleItem& item : group.items) {
        auto it = rows_.find(item.id());
        // The kind has to match too, since the row's class depends on it and the casts below trust
        // it.
        if (it != rows_.end() && it->second.kind == item.kind()) {
            kept.emplace(item.id(), it->second);
            rows_.erase(it);
        }
    }
    // Only rows without a matching item are left in the map now. They are hidden at once but
    // deleted later, because the click that removed an item may still be running in one of its
    // buttons.
    for (auto& [id, entry] : rows_) {
        entry.row->hide();
        entry.row->deleteLater();
        entry.divider->deleteLater();
    }
    rows_ = std::move(kept);

    while (QLayoutItem* old = column_->takeAt(0)) delete old;  // the widgets stay
    order_.clear();
    for (size_t i = 0; i < group.items.size(); ++i) {
        const RuleItem& item = group.items[i];
        // Creates an empty entry for a new id, which the null row then reveals; a kept entry
        // already has its row and divider.
        Entry& entry = rows_[item.id()];
        if (!entry.row) {
            entry.kind = item.kind();
            switch (item.kind()) {
                case RuleItem::Case::rule:
                    entry.row = new RuleRow(controller_, this);
                    break;
                case RuleItem::Case::group:
                    // One level deeper than this list, which is what ends the "Add group" offer at
                    // some depth.
                    entry.row = new NestedGroup(controller_, depth_ + 1, this);
                    break;
                case RuleItem::Case::fixed:
                    entry.row = new FixedRow(controller_, this);
                    break;
            }
            entry.divider = new QFrame(this);
            entry.divider->setFrameShape(QFrame::HLine);
            entry.divider->setFrameShadow(QFrame::Plain);
            entry.divider->setForegroundRole(QPalette::Mid);
        }
        if (const FilterRule* rule = item.asRule()) {
            // Problems are keyed by rule id for the whole tree, so the same map is handed down to
            // nested groups unchanged.
            auto problem = problems.find(rule->id);
            static_cast<RuleRow*>(entry.row)->sync(
                *rule,
                problem == problems.end() ? std::nullopt
                                          : std::optional<std::string>(problem->second),
                offersGroup);
        } else if (const RuleGroup* nested = item.asGroup()) {
            static_cast<NestedGroup*>(entry.row)->sync(*nested, problems, offersGroup);
        } else if (const FixedRuleItem* fixed = item.asFixed()) {
            static_cast<FixedRow*>(entry.row)->sync(*fixed, offersGroup);
        }
        column_->addWidget(entry.row);
        // A widget created under a parent that is already on screen starts hidden, so new rows
        // have to be shown.
        entry.row->show();
        auto* dividerRow = new QHBoxLayout;
        dividerRow->setContentsMargins(10, 0, 0, 0);
        dividerRow->addWidget(entry.divider);
        column_->addLayout(dividerRow);
        // Dividers go between rows only: with three items, those below the first and second show
        // and the last is hidden. This is set again at each sync(), as a reused row may have
        // become the last or stopped being it.
        entry.divider->setVisible(i + 1 < group.items.size());
        order_.push_back(item.id());
    }
}

}  // namespace kel
