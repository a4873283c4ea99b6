/*
 * Lays out the form for one scan profile and passes each edit to ProfileEditorModel at once. Data
 * runs mostly one way: the controls are filled from the preset in the constructor and afterwards
 * only report to the model. Two signals come back, the model's changed() to refresh the next-scan
 * row and savedSetsChanged() from the column store to refill the column menu.
 */
#include "app/settings/widgets/ProfileEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/list/ColumnLayoutStore.h"
#include "app/settings/ProfileEditorModel.h"
#include "app/settings/widgets/SettingsLook.h"
#include "usecases/ProfileStore.h"

namespace kel {

ProfileEditor::ProfileEditor(ProfileStore& profiles, ColumnLayoutStore& columns,
                             const ScanPreset& preset, QWidget* parent)
    : QWidget(parent), model_(new ProfileEditorModel(profiles, columns, preset, this)) {
    setObjectName("profileEditor");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll area takes the keyboard focus by default. This keeps it out of the Tab order, so
    // that only the controls are stops.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);

    auto* first = new QGroupBox(content);
    auto* firstForm = new QFormLayout(first);
    name_ = new QLineEdit(QString::fromStdString(preset.name), first);
    name_->setAccessibleName("Name");
    firstForm->addRow("Name", name_);
    icon_ = new QComboBox(first);
    icon_->setAccessibleName("Icon");
    // The entries have no text, only an icon; the symbol name travels as item data, which the
    // handler below hands to the model.
    for (const std::string& symbol : ProfileEditorModel::iconChoices())
        icon_->addItem(settingsIcon(symbol), QString(), QString::fromStdString(symbol));
    // A symbol that is not among the choices gives -1 and an empty menu. The preset keeps it until
    // the user picks another.
    icon_->setCurrentIndex(icon_->findData(QString::fromStdString(preset.symbol)));
    firstForm->addRow("Icon", icon_);
    // Text and button share this row, and showNextScan() makes one of them visible at a time.
    auto* next = new QWidget(first);
    auto* nextRow = new QHBoxLayout(next);
    nextRow->setContentsMargins(0, 0, 0, 0);
    nextScanText_ = secondaryLabel({}, next);
    useForNextScan_ = new QPushButton("Use for Next Scan", next);
    nextRow->addWidget(nextScanText_);
    nextRow->addWidget(useForNextScan_);
    nextRow->addStretch(1);
    firstForm->addRow("Next scan", next);
    layout->addWidget(first);

    auto* scanning = new QGroupBox("Scanning", content);
    auto* scanningForm = new QFormLayout(scanning);
    kind_ = new QComboBox(scanning);
    kind_->setAccessibleName("Kind");
    // The kinds are added by raw value from 0 up, so an entry's index equals its kind. The call to
    // setCurrentIndex() below relies on that.
    for (size_t k = 0; k < kKindFilterCount; ++k) {
        const auto kind = static_cast<KindFilter>(k);
        kind_->addItem(QString::fromStdString(ProfileEditorModel::kindTitle(kind)),
                       static_cast<int>(k));
    }
    kind_->setCurrentIndex(static_cast<int>(preset.scan.kindFilter));
    scanningForm->addRow("Kind", kind_);
    for (const ProfileOptionInfo& info : profileOptions()) {
        auto* box = new QCheckBox(QString::fromStdString(info.title), scanning);
        ScanProfile scan = preset.scan;
        // Set before toggled() is connected, so the initial state does not reach the model as an
        // edit.
        box->setChecked(profileOption(scan, info.option));
        if (info.subtitle.empty()) {
            scanningForm->addRow(box);
        } else {
            // Box and subtitle go into one widget so that the form treats them as a single row.
            auto* pair = new QWidget(scanning);
            auto* lines = new QVBoxLayout(pair);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(box);
            QLabel* subtitle = secondaryLabel(QString::fromStdString(info.subtitle), pair, true);
            useCalloutFont(subtitle);
            subtitle->setContentsMargins(24, 0, 0, 0);
            lines->addWidget(subtitle);
            // The subtitle is a separate label, so a screen reader would not connect it with the
            // box without this.
            box->setAccessibleDescription(subtitle->text());
            scanningForm->addRow(pair);
        }
        // Copied so that the handler, which runs long after this loop, holds the value and no
        // reference to `info`.
        const ProfileOption option = info.option;
        connect(box, &QCheckBox::toggled, this,
                [this, option](bool on) { model_->setOption(option, on); });
        // The order of this list is the order in which focusChain() visits the boxes.
        options_.push_back(box);
    }
    layout->addWidget(scanning);

    auto* columnsBox = new QGroupBox(content);
    auto* columnsForm = new QFormLayout(columnsBox);
    columnSet_ = new QComboBox(columnsBox);
    columnSet_->setAccessibleName("Columns");
    columnsForm->addRow("Columns", columnSet_);
    QLabel* footer = secondaryLabel(kColumnsFooter, columnsBox, true);
    useCalloutFont(footer);
    columnsForm->addRow(footer);
    layout->addWidget(columnsBox);
    layout->addStretch(1);
    fillColumnSets();

    // textEdited() fires for typing only, not for setText(). The text is passed on as typed,
    // spaces included; the model trims what it stores, so "  Trip  " is saved as "Trip".
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setName(text.toStdString()); });
    connect(icon_, &QComboBox::activated, this, [this](int index) {
        model_->setSymbol(icon_->itemData(index).toString().toStdString());
    });
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        model_->setKindFilter(static_cast<KindFilter>(kind_->itemData(index).toInt()));
    });
    connect(columnSet_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = columnSet_->itemData(index);
        // "Keep current columns" was added without item data, so an invalid variant means that no
        // set is chosen.
        model_->setColumnSet(data.isValid() ? std::optional(data.toString().toStdString())
                                            : std::nullopt);
    });
    connect(useForNextScan_, &QPushButton::clicked, this, [this] { model_->useForNextScan(); });
    connect(model_, &ProfileEditorModel::changed, this, &ProfileEditor::showNextScan);
    connect(&columns, &ColumnLayoutStore::savedSetsChanged, this, &ProfileEditor::fillColumnSets);
    // No change has been signalled yet, so the row needs this first call to get its state.
    showNextScan();
}

// Lists the controls from top to bottom of the form. The next-scan button is included even while
// it is hidden; Qt passes over hidden widgets when Tab is pressed.
std::vector<QWidget*> ProfileEditor::focusChain() const {
    std::vector<QWidget*> chain = {name_, icon_, useForNextScan_, kind_};
    chain.insert(chain.end(), options_.begin(), options_.end());
    chain.push_back(columnSet_);
    return chain;
}

void ProfileEditor::showNextScan() {
    const bool next = model_->isNextScan();
    nextScanText_->setVisible(next);
    useForNextScan_->setVisible(!next);
    if (next) nextScanText_->setText(QString::fromStdString(model_->nextScanText()));
}

// Runs once from the constructor and again whenever the saved sets change, so it must restore the
// choice from the model after emptying the menu.
void ProfileEditor::fillColumnSets() {
    // clear() and the first addItem() both move the current index; the blocker keeps those moves
    // from being signalled.
    const QSignalBlocker quiet(columnSet_);
    columnSet_->clear();
    columnSet_->addItem("Keep current columns");
    // The separator takes index 1, so the names start at 2. The choice is therefore found by its
    // data and not by its place in the list of names.
    columnSet_->insertSeparator(1);
    for (const std::string& name : model_->columnSetNames())
        columnSet_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    const std::optional<std::string>& chosen = model_->preset().columnSet;
    // A set that no longer exists gives -1 and a blank menu, while the preset goes on naming it.
    // Index 0 is "Keep current columns".
    columnSet_->setCurrentIndex(chosen ? columnSet_->findData(QString::fromStdString(*chosen)) : 0);
}

}  // namespace kel
